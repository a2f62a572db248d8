/*
 * Converts palette-index frames into opaque 0xAARRGGBB pixels: build_colour_lookup expands the
 * 6-bit DAC into 256 ready-made pixels, and convert_frame looks up each index.
 */
#include "platform/frame_convert.h"

#include "platform/vga.h"

namespace platform {

void build_colour_lookup(const std::uint8_t* dac, std::uint32_t* lookup) {
    for (std::size_t i = 0; i < 256; ++i) {
        const std::uint32_t r = dac_to_8bit(dac[i * 3 + 0]);
        const std::uint32_t g = dac_to_8bit(dac[i * 3 + 1]);
        const std::uint32_t b = dac_to_8bit(dac[i * 3 + 2]);
        // Alpha is always 0xFF, so every pixel is fully opaque.
        lookup[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
}

void convert_frame(const std::uint8_t* indices, std::size_t count, const std::uint32_t* lookup,
                   std::uint32_t* out) {
    for (std::size_t i = 0; i < count; ++i)
        out[i] = lookup[indices[i]];
}

} // namespace platform
