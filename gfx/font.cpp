/*
 * Reads a font from a stream and draws text with it. The constructor reads, in order, the glyph
 * sprite set, the 256-byte character map, glyph_count advance bytes and a 4-byte little-endian
 * blank width. draw_text looks each byte up in glyph_of, draws that glyph transparently and moves
 * a pen by its advance. font_bytes writes the same layout.
 */
#include "gfx/font.h"

#include <algorithm>
#include <cstring>

#include "gfx/bitmap.h"
#include "gfx/writer.h"
#include "res/ifile.h"

namespace {

bool is_blank(std::uint8_t c) {
    return c == ' ' || (c >= 9 && c <= 13);
}

// 255 is no_glyph, so glyph indices stop at 254.
constexpr std::size_t most_glyphs = 255;

} // namespace

Font::Font(IFILE& in) {
    glyphs.load_set(in);
    glyph_count = glyphs.count;
    const std::uint32_t mapped = in.read(glyph_of, sizeof glyph_of);
    if (mapped < sizeof glyph_of)
        std::memset(glyph_of + mapped, no_glyph, sizeof glyph_of - mapped);
    // An array from make_unique is value-initialised, so advances the stream lacks stay 0.
    advance = std::make_unique<std::uint8_t[]>(std::size_t(std::max(glyph_count, 0))); // zeroed
    if (glyph_count > 0) in.read(advance.get(), std::uint32_t(glyph_count));
    std::uint8_t b[4] = {};
    in.read(b, 4);
    space_width = std::int32_t(std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 |
                               std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24);
}

Font::~Font() {
    glyphs.destroy_sprites();
}

void Font::draw_text(const char* text, Bitmap& target, int x, int y) const {
    if (!text) return;
    // 64-bit pen: a blank width read from a file can be anything.
    const std::int64_t x0 = x;
    std::int64_t pen = x;
    // The blit takes 16-bit corners, so rows and pens outside 0-65535 are skipped rather than
    // wrapped.
    const bool row_drawable = y >= 0 && y <= 0xFFFF;
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p;) {
        const std::uint8_t c = *p++;
        if (c == '\\') {
            if (*p == 0) break; // a last backslash draws nothing
            const std::uint8_t escaped = *p++;
            const std::int64_t tab = 16 * std::int64_t(space_width);
            // Stops lie every 16 blanks from x. With x 10 and space_width 4, tab is 64: a pen at
            // 10 goes to 74, and one at 74 goes to 138.
            if (escaped == 't' && tab > 0) pen = x0 + tab * ((pen - x0) / tab + 1);
            continue;
        }
        if (is_blank(c)) {
            pen += space_width;
            continue;
        }
        const std::uint8_t g = glyph_of[c];
        // Map entries at or beyond glyph_count count as missing, which keeps advance[g] below
        // inside its buffer.
        if (g == no_glyph || g >= glyph_count) continue;
        const Bitmap* glyph = glyphs.get(g);
        if (glyph && row_drawable && pen >= 0 && pen <= 0xFFFF)
            glyph->blit_transparent_to(target, std::uint16_t(pen), std::uint16_t(y));
        // The pen moves even when the glyph is null or off the page.
        pen += advance[g];
    }
}

std::vector<std::uint8_t> font_bytes(const std::vector<const Bitmap*>& glyphs,
                                     const std::string& characters, std::int32_t space_width) {
    const std::size_t n = std::min(glyphs.size(), most_glyphs);
    std::vector<const Bitmap*> used(glyphs.begin(), glyphs.begin() + std::ptrdiff_t(n));
    std::vector<std::uint8_t> v = sprite_set_bytes(used);

    std::uint8_t map[256];
    std::memset(map, Font::no_glyph, sizeof map);
    for (std::size_t i = 0; i < std::min(n, characters.size()); ++i)
        map[static_cast<unsigned char>(characters[i])] = std::uint8_t(i);
    v.insert(v.end(), map, map + sizeof map);
    for (const Bitmap* glyph : used)
        v.push_back(glyph ? std::uint8_t(std::min<int>(glyph->content_width(), 255)) : 0);
    writer::Bytes out{v};
    writer::put_u32(out, std::uint32_t(space_width));
    return v;
}
