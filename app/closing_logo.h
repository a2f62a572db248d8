// The last picture of the show: a small logo in the VGA's 640x480 16-colour
// planar mode (12h), stored as three bit planes in "skelwyn.spr" with its
// colours in "skelwyn.pal".  It is copied into display memory while every
// colour is black, fades in over 128 steps and straight out over 64.  Only
// colours 0 to 7 take part.
#pragma once

#include <cstdint>

#include "platform/machine/vga.h"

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

// Reads the logo, shows it in mode 12h fading in and out, and returns with the
// display still in mode 12h and every colour black.  A logo that cannot be
// shown is refused with one line on standard error and the display is left
// as it is.
void show_closing_logo();

// Copies the three planes of a checked logo (data starts with its header) to
// display memory from `destination` on, plane by plane through the sequencer
// map mask.
void blit_planar_logo(const std::uint8_t* data, std::uint32_t destination);

// Makes palette register i hold i for i = 0 to 15 (palette bits 5-4 from the
// colour select register), so that colour v reaches DAC entry v.
void set_attribute_identity();

// Writes a graphics controller register: index to 3CEh, value to 3CFh.
void write_graphics_controller(std::uint8_t index, std::uint8_t value);
