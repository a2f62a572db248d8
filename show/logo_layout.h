// The closing logo's file and its place on the screen: a small logo in the
// VGA's 640x480 16-colour planar mode (12h), stored as three bit planes
// behind a header, fixed at one place in display memory, faded in and out
// (app/closing_logo.h shows it; tools/lib/logo.cpp writes and reads logos by
// the same numbers).
#pragma once

#include <cstdint>

#include "platform/machine/vga_modes.h"

namespace logo {

// The file is read as its first 8992 bytes into a buffer of 10000.
constexpr std::uint32_t read_size = 8992;
constexpr std::uint32_t buffer_size = 10000;

// Header fields (little-endian): bytes per plane row, rows, plane data offset.
constexpr std::uint32_t row_bytes_at = 8;
constexpr std::uint32_t rows_at = 10;
constexpr std::uint32_t data_offset_at = 14;
constexpr std::uint32_t header_size = 16;
constexpr std::int32_t planes = 3;

// In mode 12h display memory the logo's top-left corner is fixed at row 174,
// byte column 30 (pixel x 240).
constexpr std::uint32_t display_row_bytes = platform::planar16_row_bytes;
constexpr std::uint32_t display_rows = platform::planar16_height;
constexpr std::uint32_t destination = 0x367E;
constexpr std::uint32_t top_row = destination / display_row_bytes;
constexpr std::uint32_t left_byte = destination % display_row_bytes;

constexpr int fade_in_steps = 128;
constexpr int fade_out_steps = 64;
constexpr int last_colour = 7;

struct Header {
    std::uint16_t row_bytes;
    std::uint16_t rows;
    std::uint16_t data_offset;
};

// The header of a logo file of which `delivered` bytes were read, or, when
// the file cannot be shown, false with the reason (one line, no end of line)
// in `why`: it is shorter than its header, its planes reach past the bytes
// read, or the logo does not fit the screen from its fixed place.
bool check_header(const std::uint8_t* data, std::uint32_t delivered, Header& header, char* why,
                  std::uint32_t why_size);

} // namespace logo
