/*
 * Turns archive entry bytes into indexed PNG pictures, each public function checking sizes and the
 * palette length before building width, height, pixels and palette. The palette comes from
 * colours: the given .pal, or grey when there is none. Sprite sets and fonts are first walked by
 * walk_sprite_set, and only then handed to the SpriteSet and Font readers through an IMEMFILE.
 * This way those readers only see layouts whose bounds hold. font_view also lays glyphs out on a
 * grid and may emit font source text, while logo decoding is left to logo_pixels.
 */
#include "tools/lib/png_views.h"

#include <algorithm>

#include "gfx/bitmap.h"
#include "gfx/font.h"
#include "gfx/sprite_set.h"
#include "res/memory_stream.h"
#include "tools/lib/font_source.h"
#include "tools/lib/levels.h"
#include "tools/lib/logo.h"

namespace qvtools {

namespace {

// One byte per pixel index: 320 * 200 = 64000 bytes.
constexpr std::size_t picture_bytes = 320 * 200;
// 256 colours of three components each.
constexpr std::size_t pal_size = 768;
// A sheet larger than this is refused rather than built.
constexpr std::uint64_t most_sheet_pixels = 1u << 26;

// Callers run check_pal first, so a non-null pal here always has 768 bytes.
std::vector<std::uint8_t> colours(const std::vector<std::uint8_t>* pal) {
    return pal ? png_palette_from_pal(*pal) : grey_png_palette();
}

// Little-endian, unchecked: the bytes 0x34, 0x12 give 0x1234, and at + 1 must lie inside b.
std::uint32_t u16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t(b[at] | (b[at + 1] << 8));
}

// Walks a sprite set's layout from `at`; the offset just past it, or 0 with
// the reason in error when a sprite is not Indexed8 or the bytes end early.
std::size_t walk_sprite_set(const std::vector<std::uint8_t>& b, std::size_t at,
                            std::string& error) {
    // Written as a subtraction so a large count cannot overflow at + 2; this needs at <= b.size(),
    // which holds for at = 0 and each later step.
    if (b.size() - at < 2) {
        error = "no room for the 2-byte sprite count";
        return 0;
    }
    const std::uint32_t count = u16(b, at);
    if (count > 32767) {
        error = "the sprite count " + std::to_string(count) + " is above 32767";
        return 0;
    }
    at += 2;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (b.size() - at < 5) {
            error = "sprite " + std::to_string(i) + " of " + std::to_string(count) +
                    " is cut short in its header";
            return 0;
        }
        // A sprite header is 5 bytes: its kind, then a 16-bit width and a 16-bit height.
        if (b[at] != Indexed8) {
            error = "sprite " + std::to_string(i) + " has kind " + std::to_string(b[at]) +
                    ", not Indexed8 (0)";
            return 0;
        }
        // The product is taken in 64 bits, since 65535 * 65535 does not fit 32; a 16x8 sprite
        // needs 128 pixel bytes.
        const std::uint64_t pixels = std::uint64_t(u16(b, at + 1)) * u16(b, at + 3);
        at += 5;
        if (b.size() - at < pixels) {
            error = "sprite " + std::to_string(i) + " of " + std::to_string(count) +
                    " is cut short in its pixels";
            return 0;
        }
        // pixels is at most the bytes left, so it fits std::size_t.
        at += std::size_t(pixels);
    }
    return at;
}

// Copies pixel_count bytes when a pixel buffer exists; a null buffer leaves the picture's pixels
// empty.
platform::IndexedPng view_of(const Bitmap& bitmap, const std::vector<std::uint8_t>& palette) {
    platform::IndexedPng png;
    png.width = bitmap.width;
    png.height = bitmap.height;
    if (bitmap.pixels)
        png.pixels.assign(bitmap.pixels.get(), bitmap.pixels.get() + bitmap.pixel_count);
    png.palette = palette;
    return png;
}

bool check_pal(const std::vector<std::uint8_t>* pal, std::string& error) {
    // A null pal means no palette was given, which every view accepts.
    if (!pal || pal->size() == pal_size) return true;
    error =
        "its palette is " + std::to_string(pal->size()) + " bytes, not " + std::to_string(pal_size);
    return false;
}

} // namespace

bool picture_view(const std::vector<std::uint8_t>& raw, const std::vector<std::uint8_t>* pal,
                  platform::IndexedPng& out, std::string& error) {
    if (raw.size() != picture_bytes) {
        error = "a picture is 320x200, 64000 bytes; this entry is " + std::to_string(raw.size());
        return false;
    }
    if (!check_pal(pal, error)) return false;
    out.width = 320;
    out.height = 200;
    out.pixels = raw;
    out.palette = colours(pal);
    return true;
}

bool palette_view(const std::vector<std::uint8_t>& pal, platform::IndexedPng& out,
                  std::string& error) {
    if (!check_pal(&pal, error)) return false;
    // 16 swatches of 8 pixels: a 128x128 card.
    out.width = out.height = 16 * swatch_size;
    out.pixels.resize(std::size_t(out.width) * std::size_t(out.height));
    // Pixel (20, 9) lies in swatch column 20 / 8 = 2 and row 9 / 8 = 1, so it gets colour 1 * 16 +
    // 2 = 18.
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.pixels[std::size_t(y * out.width + x)] =
                std::uint8_t((y / swatch_size) * 16 + x / swatch_size);
    out.palette = png_palette_from_pal(pal);
    return true;
}

bool sprite_views(const std::vector<std::uint8_t>& spc, const std::vector<std::uint8_t>* pal,
                  std::vector<platform::IndexedPng>& out, std::string& error) {
    if (!check_pal(pal, error)) return false;
    // A walk that succeeds has passed at least the 2-byte count, so 0 can only mean failure.
    const std::size_t end = walk_sprite_set(spc, 0, error);
    if (end == 0) return false;
    // Trailing bytes are refused rather than ignored.
    if (end != spc.size()) {
        error = std::to_string(spc.size() - end) + " bytes follow the last sprite";
        return false;
    }
    IMEMFILE in(spc);
    SpriteSet set;
    set.load_set(in);
    const std::vector<std::uint8_t> palette = colours(pal);
    out.clear();
    for (int i = 0; i < set.count; ++i)
        out.push_back(view_of(*set.get(i), palette));
    // view_of has copied every sprite's pixels, so the set's own sprites can go.
    set.destroy_sprites();
    return true;
}

bool font_view(const std::vector<std::uint8_t>& fnt, const std::vector<std::uint8_t>* pal,
               const std::string& sheet_name, platform::IndexedPng& out, std::string& source,
               std::string& error) {
    if (!check_pal(pal, error)) return false;
    const std::size_t glyphs_end = walk_sprite_set(fnt, 0, error);
    if (glyphs_end == 0) return false;
    // The walk succeeded, so the first two bytes exist.
    const std::size_t count = u16(fnt, 0);
    // Three 8x8 glyphs make a 2 + 3 * (5 + 64) = 209-byte sprite set, so want = 209 + 256 + 3 + 4
    // = 472.
    const std::size_t want = glyphs_end + 256 + count + 4;
    if (fnt.size() != want) {
        error = "a font of " + std::to_string(count) + " glyphs is " + std::to_string(want) +
                " bytes; this entry is " + std::to_string(fnt.size());
        return false;
    }
    if (count == 0) {
        error = "the font has no glyphs";
        return false;
    }
    IMEMFILE in(fnt);
    Font font(in);
    // Starting at 1 keeps the cells at least 1x1 even when every glyph is empty.
    int cell_width = 1, cell_height = 1;
    for (int i = 0; i < font.glyph_count; ++i) {
        cell_width = std::max<int>(cell_width, font.glyphs.get(i)->width);
        cell_height = std::max<int>(cell_height, font.glyphs.get(i)->height);
    }
    // Rounds up: 20 glyphs in 16 columns take 2 rows.
    const int rows = (font.glyph_count + font_sheet_columns - 1) / font_sheet_columns;
    const std::uint64_t sheet_pixels = std::uint64_t(font_sheet_columns) *
                                       std::uint64_t(cell_width) * std::uint64_t(rows) *
                                       std::uint64_t(cell_height);
    if (sheet_pixels > most_sheet_pixels) {
        error = "a sheet of its glyphs would be " + std::to_string(sheet_pixels) +
                " pixels, too large to write";
        return false;
    }
    out.width = font_sheet_columns * cell_width;
    out.height = rows * cell_height;
    // Cells a glyph does not cover, and cells past the last glyph, stay colour 0.
    out.pixels.assign(std::size_t(sheet_pixels), 0);
    out.palette = colours(pal);
    bool uniform = true;
    for (int i = 0; i < font.glyph_count; ++i) {
        const Bitmap& g = *font.glyphs.get(i);
        // uniform stays true only while every glyph fills a whole cell and its advance equals its
        // content width, capped at 255.
        uniform = uniform && g.width == cell_width && g.height == cell_height &&
                  font.advance[std::size_t(i)] == std::min<int>(g.content_width(), 255);
        // With 8x10 cells, glyph 18 goes to column 2, row 1: x0 = 16, y0 = 10.
        const std::size_t x0 = std::size_t(i % font_sheet_columns) * std::size_t(cell_width);
        const std::size_t y0 = std::size_t(i / font_sheet_columns) * std::size_t(cell_height);
        for (std::size_t y = 0; y < g.height; ++y)
            std::copy(g.pixels.get() + y * g.width, g.pixels.get() + (y + 1) * g.width,
                      out.pixels.begin() + std::ptrdiff_t((y0 + y) * std::size_t(out.width) + x0));
    }
    // A source rebuilds the font only if its glyphs are whole cells whose
    // advances are their content widths, as the pack conversion makes them.
    source.clear();
    // The cell width and the space width must both lie within 0..255 for the source text to be
    // written.
    if (uniform && cell_width <= 255 && font.space_width >= 0 && font.space_width <= 255)
        source = font_source_text(sheet_name, cell_width, cell_height, font_sheet_columns,
                                  font.glyph_of, font.glyph_count, font.space_width);
    return true;
}

bool logo_view(const std::vector<std::uint8_t>& spr, const std::vector<std::uint8_t>* pal,
               platform::IndexedPng& out, std::string& error) {
    if (!check_pal(pal, error)) return false;
    // logo_pixels fills the size and the pixels, or sets error.
    if (!logo_pixels(spr, out.width, out.height, out.pixels, error)) return false;
    out.palette = colours(pal);
    return true;
}

} // namespace qvtools
