// Colour levels between PNG palettes (8 bits a channel) and the DAC (6 bits).
//
// 8 to 6 bits takes the nearest level, v6 = (v8 * 63 + 127) / 255, so that a
// palette written out with the captures' expansion (v << 2) | (v >> 4) and
// read back gives the very same DAC levels.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/machine/vga.h"

namespace qvtools {

constexpr std::uint8_t level_to_dac(std::uint8_t v8) {
    return std::uint8_t((unsigned(v8) * 63u + 127u) / 255u);
}

// The DAC keeps the low 6 bits of what it is sent; the expansion is the
// display's own.
constexpr std::uint8_t level_from_dac(std::uint8_t v6) {
    return platform::dac_to_8bit(std::uint8_t(v6 & 63u));
}

// The 768-byte .pal of a PNG palette (red, green, blue, 3 bytes an entry, at
// most 256 entries); entries the PNG does not have are black.
std::vector<std::uint8_t> pal_from_png_palette(const std::vector<std::uint8_t>& rgb8);

// The 256-entry PNG palette (8-bit levels) of a .pal's bytes; levels the
// bytes do not reach are 0.
std::vector<std::uint8_t> png_palette_from_pal(const std::vector<std::uint8_t>& pal);

// 256 shades of grey, index i at level i: how a picture is shown when it
// comes without a palette.
std::vector<std::uint8_t> grey_png_palette();

} // namespace qvtools
