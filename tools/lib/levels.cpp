#include "tools/lib/levels.h"

#include "gfx/palette.h"

namespace qvtools {

std::vector<std::uint8_t> pal_from_png_palette(const std::vector<std::uint8_t>& rgb8) {
    // Through the show's own Palette and its .pal writer, so that the bytes
    // are exactly what load_pal reads back.
    Palette palette;
    const std::size_t entries = rgb8.size() / 3 < 256 ? rgb8.size() / 3 : 256;
    for (std::size_t i = 0; i < entries; ++i) {
        Colour& c = palette.entries[i];
        c.red = level_to_dac(rgb8[3 * i]);
        c.green = level_to_dac(rgb8[3 * i + 1]);
        c.blue = level_to_dac(rgb8[3 * i + 2]);
    }
    return pal_bytes(palette);
}

std::vector<std::uint8_t> png_palette_from_pal(const std::vector<std::uint8_t>& pal) {
    std::vector<std::uint8_t> rgb8(768, 0);
    for (std::size_t i = 0; i < rgb8.size() && i < pal.size(); ++i)
        rgb8[i] = level_from_dac(pal[i]);
    return rgb8;
}

std::vector<std::uint8_t> grey_png_palette() {
    std::vector<std::uint8_t> rgb8(768);
    for (std::size_t i = 0; i < rgb8.size(); ++i)
        rgb8[i] = std::uint8_t(i / 3);
    return rgb8;
}

} // namespace qvtools
