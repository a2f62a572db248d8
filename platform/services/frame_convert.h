// Turning a frame of DAC indices into 32-bit pixels through a 256-entry
// lookup built once a frame from the DAC: 0xAARRGGBB values for the window's
// texture, or red, green, blue and alpha bytes in memory, as a page's canvas
// holds them (the value 0xAABBGGRR on a little-endian machine).
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

enum class PixelLayout { argb32, rgba_bytes };

// `dac`: 256 entries of 6-bit red, green, blue.  `lookup`: 256 pixels.
void build_colour_lookup(const std::uint8_t* dac, std::uint32_t* lookup,
                         PixelLayout layout = PixelLayout::argb32);

void convert_frame(const std::uint8_t* indices, std::size_t count, const std::uint32_t* lookup,
                   std::uint32_t* out);

} // namespace platform
