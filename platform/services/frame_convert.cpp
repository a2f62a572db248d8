/*
 * Converts palette-indexed frames to 32-bit pixels in two steps: build_colour_lookup expands the
 * 256 DAC entries once, then convert_frame maps each index through that table, so each pixel costs
 * one lookup.
 */
#include "platform/services/frame_convert.h"

#include <cstring>

#include "platform/machine/vga.h"

namespace platform {

void build_colour_lookup(const std::uint8_t* dac, std::uint32_t* lookup, PixelLayout layout) {
    for (std::size_t i = 0; i < 256; ++i) {
        const std::uint32_t r = dac_to_8bit(dac[i * 3 + 0]);
        const std::uint32_t g = dac_to_8bit(dac[i * 3 + 1]);
        const std::uint32_t b = dac_to_8bit(dac[i * 3 + 2]);
        if (layout == PixelLayout::argb32) {
            lookup[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
        } else {
            // The bytes are written in memory order instead of being shifted into a value, so they
            // stay red, green, blue, alpha on any byte order.
            const std::uint8_t bytes[4] = {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), 0xFF};
            std::memcpy(&lookup[i], bytes, 4);
        }
    }
}

void convert_frame(const std::uint8_t* indices, std::size_t count, const std::uint32_t* lookup,
                   std::uint32_t* out) {
    for (std::size_t i = 0; i < count; ++i)
        out[i] = lookup[indices[i]];
}

} // namespace platform
