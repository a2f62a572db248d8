// The trial show's picture, shared with the tests that look at it: 16 x 8
// blocks of 20 x 25 pixels, block (bx, by) in colour bx + 16 * by, and a
// palette whose levels cover the whole 6-bit range.
#pragma once

#include <cstdint>

namespace trial {

constexpr int block_w = 20, block_h = 25;
constexpr std::uint8_t marker_colour = 255;

inline std::uint8_t colour_at(int x, int y) {
    return std::uint8_t(x / block_w + 16 * (y / block_h));
}

// 6-bit red, green, blue of colour i.
inline void levels(int i, std::uint8_t rgb[3]) {
    if (i == marker_colour) {
        rgb[0] = rgb[1] = rgb[2] = 63;
        return;
    }
    rgb[0] = std::uint8_t(((i & 15) * 4 + 3) & 63);
    rgb[1] = std::uint8_t((i >> 4) * 9 & 63);
    rgb[2] = std::uint8_t(63 - (i & 15) * 4);
}

} // namespace trial
