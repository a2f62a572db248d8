// The VGA's modes that the show uses and the sizes of their pictures: plain
// numbers, which the show's description (show/) and the content generators
// read without the emulated machine itself (platform/machine/vga.h).
#pragma once

#include <cstdint>

namespace platform {

// BIOS video modes used by the show.
constexpr std::uint8_t mode_text = 0x03;      // 80x25 colour text
constexpr std::uint8_t mode_planar16 = 0x12;  // 640x480, 16 colours, 4 planes
constexpr std::uint8_t mode_linear256 = 0x13; // 320x200, 256 colours, linear

// The pictures of the two graphics modes.  Mode 13h: one byte a pixel, rows of
// 320 bytes from the start of display memory.  Mode 12h: four bit planes, the
// most significant bit leftmost, rows of 80 bytes in each.
constexpr std::uint16_t linear256_width = 320;
constexpr std::uint16_t linear256_height = 200;
constexpr std::uint16_t planar16_width = 640;
constexpr std::uint16_t planar16_height = 480;
constexpr std::uint16_t planar16_row_bytes = planar16_width / 8;

} // namespace platform
