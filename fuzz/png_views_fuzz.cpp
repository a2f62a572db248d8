// Any bytes as the entries `qvres extract --png` turns into pictures: each
// view must walk the bytes inside their bounds and either give a picture that
// fits them (its size, the entry's bytes, 256 colours) or a reason.  The
// first byte picks the layout; the rest is the entry, with an optional
// 768-byte palette cut from its end.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "tools/lib/png_views.h"

namespace {

// A picture that fits its own size, under a whole palette of 256 colours.
bool fits(const platform::IndexedPng& png) {
    return png.width >= 0 && png.height >= 0 &&
           png.pixels.size() == std::size_t(png.width) * std::size_t(png.height) &&
           png.palette.size() == 768;
}

std::uint32_t u16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t(b[at] | b[at + 1] << 8);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    std::vector<std::uint8_t> pal;
    const bool with_pal = (data[0] & 8) != 0 && bytes.size() >= 768;
    if (with_pal) {
        pal.assign(bytes.end() - 768, bytes.end());
        bytes.resize(bytes.size() - 768);
    }
    const std::vector<std::uint8_t>* colours = with_pal ? &pal : nullptr;
    platform::IndexedPng png;
    std::vector<platform::IndexedPng> many;
    std::string source, error;
    bool shown = false;
    switch (data[0] % 5) {
    case 0:
        // Exactly 64000 bytes, shown as they are.
        shown = qvtools::picture_view(bytes, colours, png, error);
        if (shown != (bytes.size() == 64000)) fuzz::broken();
        if (shown && (png.width != 320 || png.height != 200 || png.pixels != bytes || !fits(png)))
            fuzz::broken();
        break;
    case 1:
        shown = qvtools::palette_view(bytes, png, error);
        if (shown != (bytes.size() == 768)) fuzz::broken();
        if (shown && (png.width != 128 || png.height != 128 || !fits(png))) fuzz::broken();
        break;
    case 2: {
        shown = qvtools::sprite_views(bytes, colours, many, error);
        if (!shown) break;
        // Every byte is one sprite's: the count, then each header and its pixels.
        std::size_t used = 2;
        for (const platform::IndexedPng& sprite : many) {
            if (!fits(sprite)) fuzz::broken();
            used += 5 + sprite.pixels.size();
        }
        if (many.size() != u16(bytes, 0) || used != bytes.size()) fuzz::broken();
        break;
    }
    case 3:
        shown = qvtools::font_view(bytes, colours, "sheet.png", png, source, error);
        if (shown && (!fits(png) || png.width % qvtools::font_sheet_columns != 0)) fuzz::broken();
        break;
    default:
        shown = qvtools::logo_view(bytes, colours, png, error);
        if (shown && !fits(png)) fuzz::broken();
        // Three planes: colours 0 to 7.
        for (std::uint8_t pixel : png.pixels)
            if (shown && pixel > 7) fuzz::broken();
        break;
    }
    // A picture, or a reason.
    if (!shown && error.empty()) fuzz::broken();
    return 0;
}
