// Indexed (palette) PNG files through libpng: what captures, screenshots and
// the content tools read and write.  Colours are 8-bit levels.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform {

struct IndexedPng {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height palette indices
    std::vector<std::uint8_t> palette; // red, green, blue; 3 bytes an entry, 1 to 256 entries
};

// Writes an 8-bit indexed PNG (bit depth 8 whatever the palette size).
// False with a message in `error` when the file cannot be written.
bool write_indexed_png(const std::string& path, const IndexedPng& image, std::string& error);
// The same into a file already open for writing (left open); `path` names it
// in messages.
bool write_indexed_png(std::FILE* file, const std::string& path, const IndexedPng& image,
                       std::string& error);

// Reads a palette PNG of bit depth 1, 2, 4 or 8 into one index a byte.  Any
// other colour type is refused with a message naming it; so is a pixel whose
// index lies beyond the palette.
bool read_indexed_png(const std::string& path, IndexedPng& image, std::string& error);

} // namespace platform
