// The closing logo's .spr: three bit planes of an 8-colour picture, as the
// show copies them into mode 12h display memory.
//
//     0   8  signature "QVLOGO\0\0" (the show does not read it)
//     8   2  row_bytes: bytes a plane row; the logo is 8 x row_bytes pixels wide
//     10  2  rows
//     12  2  0
//     14  2  data_offset: 16, where the planes start
//     16     plane 0, plane 1, plane 2; each rows x row_bytes bytes, top row
//            first, the leftmost pixel in the most significant bit
//
// Plane k holds bit k of each pixel's colour, so colours run from 0 to 7.  The
// show reads only the first 8992 bytes of the entry and places the logo at
// row 174, pixel 240 of the 640x480 screen, which bounds its size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "show/logo_layout.h"

namespace qvtools {

// The layout and the limits are the show's own (show/logo_layout.h).
struct Logo {
    static constexpr std::uint32_t header_size = logo::header_size;
    static constexpr std::uint32_t most_bytes_read = logo::read_size;
    static constexpr std::uint32_t most_row_bytes = logo::display_row_bytes - logo::left_byte;
    static constexpr std::uint32_t most_rows = logo::display_rows - logo::top_row;
    static constexpr std::uint8_t most_colour = logo::last_colour;
    static constexpr char signature[9] = "QVLOGO\0\0";
};

// The .spr of a picture of width x height colour indices; false with the
// reason in error (size outside the limits, width not a multiple of 8, a
// colour above 7).
bool logo_bytes(int width, int height, const std::vector<std::uint8_t>& pixels,
                std::vector<std::uint8_t>& out, std::string& error);

// The picture held by .spr bytes, as the show would copy it: false with the
// reason in error when the header asks for more than the bytes hold, more
// than the show reads, or a logo that does not fit the screen.
bool logo_pixels(const std::vector<std::uint8_t>& spr, int& width, int& height,
                 std::vector<std::uint8_t>& pixels, std::string& error);

} // namespace qvtools
