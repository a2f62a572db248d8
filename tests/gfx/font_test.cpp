/*
 * Checks Font against fonts built in memory. font_file packs three marker glyphs, a map sending
 * 'a', 'b' and 'c' to them, and a chosen blank width. load_font reads those bytes back through a
 * MemoryStream, and draw_text paints onto a page filled with a background level. glyphs_on then
 * finds each glyph's marker column in one row, so the tests compare where the pen put each glyph
 * rather than whole images.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gfx/bitmap.h"
#include "gfx/font.h"
#include "memory_stream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Drawn = std::vector<std::pair<int, char>>; // (x, character) of each glyph drawn

// Any level outside 11-13 would do, but 50 also stays clear of the ink levels 0-3, so glyphs_on
// never mistakes background for a glyph.
constexpr int background = 50;

Bitmap make(std::uint16_t w, std::uint16_t h, const std::function<int(int, int)>& f) {
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.pixels[std::size_t(y * w + x)] = std::uint8_t(f(x, y));
    return b;
}

// Three glyphs, 3 rows high, each with a marker colour in its first column:
// a (5 wide, a hole at (2, 1)), b (6 wide), c (4 wide of which only the first
// two columns are inked, so its advance is 2).
struct Glyphs {
    Bitmap a = make(5, 3, [](int x, int y) { return x == 0 ? 11 : (x == 2 && y == 1 ? 0 : 1); });
    Bitmap b = make(6, 3, [](int x, int) { return x == 0 ? 12 : 2; });
    Bitmap c = make(4, 3, [](int x, int) { return x == 0 ? 13 : (x == 1 ? 3 : 0); });
    std::vector<const Bitmap*> all() const { return {&a, &b, &c}; }
};

// The font bytes end with a 256-byte map, one advance byte per glyph and a 4-byte blank width; the
// short-stream tests count back from the end to find where the glyph set stops.
Bytes font_file(std::int32_t space_width) {
    return font_bytes(Glyphs().all(), "abc", space_width);
}

Font load_font(const Bytes& bytes) {
    MemoryStream in(bytes);
    return Font(in);
}

Bitmap page(std::uint16_t w, std::uint16_t h) {
    return make(w, h, [](int, int) { return background; });
}

// Reports (x, letter) for each marker level 11-13 in one row, left to right; a glyph whose first
// column was clipped off goes unreported even if the rest of it landed.
Drawn glyphs_on(const Bitmap& target, int row) {
    Drawn drawn;
    for (int x = 0; x < target.width; ++x) {
        const int v = target.pixels[std::size_t(row * target.width + x)];
        if (v >= 11 && v <= 13) drawn.push_back({x, char('a' + v - 11)});
    }
    return drawn;
}

} // namespace

TEST(Font, ReadsGlyphsMapAdvancesAndBlankWidthInOrder) {
    // The extra byte 42 must stay unread, since loading stops right after the 4-byte blank width.
    const Bytes bytes = font_file(-7) + Bytes{42};
    MemoryStream in(bytes);
    Font font(in);
    EXPECT_EQ(in.position, bytes.size() - 1);
    EXPECT_EQ(font.glyph_count, 3);
    EXPECT_EQ(font.glyphs.count, 3);
    EXPECT_EQ(font.space_width, -7);
    EXPECT_EQ(font.advance[0], 5);
    EXPECT_EQ(font.advance[1], 6);
    EXPECT_EQ(font.advance[2], 2); // its inked width, not its width
    for (int c = 0; c < 256; ++c) {
        // Characters the map sends to no glyph read as 255.
        const int expected = (c >= 'a' && c <= 'c') ? c - 'a' : 255;
        ASSERT_EQ(font.glyph_of[c], expected) << c;
    }
}

TEST(Font, ShortStreamLeavesNoGlyphAdvanceZeroAndBlankWidthZero) {
    const Bytes whole = font_file(4);
    // Counting back from the end, 4 bytes of blank width, 3 advances and the 256-byte map leave
    // the glyph set in front.
    const std::size_t glyph_set = whole.size() - 256 - 3 - 4;
    struct Cut {
        const char* name;
        std::size_t length;
        int mapped, advances;
    };
    // A cut at map offset 'b' delivers only the entries below 'b', so 'a' maps to glyph 0 and 'b'
    // stays 255. A cut one byte into the advances delivers only glyph 0's. A cut two bytes short
    // of the end still yields width 4, so undelivered width bytes count as zero.
    for (const Cut c : {Cut{"inside the map", glyph_set + 'b', 'b', 0},
                        Cut{"inside the advances", glyph_set + 256 + 1, 256, 1},
                        Cut{"inside the blank width", whole.size() - 2, 256, 3}}) {
        Font font = load_font(Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(c.length)));
        EXPECT_EQ(font.glyph_count, 3) << c.name;
        EXPECT_EQ(font.glyph_of[int('a')], c.mapped > 'a' ? 0 : 255) << c.name;
        EXPECT_EQ(font.glyph_of[int('b')], c.mapped > 'b' ? 1 : 255) << c.name;
        for (int g = 0; g < 3; ++g)
            EXPECT_EQ(font.advance[g], g < c.advances ? whole[glyph_set + 256 + std::size_t(g)] : 0)
                << c.name;
        EXPECT_EQ(font.space_width, c.length == whole.size() - 2 ? 4 : 0) << c.name;
    }
    // A font read from no bytes has no glyphs, and drawing with it must leave the page alone.
    const Font empty = load_font({});
    EXPECT_EQ(empty.glyph_count, 0);
    Bitmap target = page(20, 3);
    empty.draw_text("abc", target, 0, 0);
    EXPECT_TRUE(glyphs_on(target, 0).empty());
}

TEST(Font, DrawTextMovesThePenByAdvancesBlanksTabStopsAndEscapes) {
    struct Case {
        const char* name;
        const char* text;
        int x;
        Drawn drawn;
    };
    // With blank width 4, each blank moves the pen 4 ("a b": 10 + 5 + 4 = 19). A \t escape goes to
    // the next stop, 64 pixels apart from the starting x: 74 then 138 from 10, 67 from 3, and
    // still 74 from pen 20. At x 65533, 'b' would start at 65538 and must not wrap onto the page.
    const Case cases[] = {
        {"empty text", "", 10, {}},
        {"advances", "ab", 10, {{10, 'a'}, {15, 'b'}}},
        {"advance is the inked width", "cab", 10, {{10, 'c'}, {12, 'a'}, {17, 'b'}}},
        {"a blank", "a b", 10, {{10, 'a'}, {19, 'b'}}},
        {"every blank", "\t\n\v\f\r b", 10, {{34, 'b'}}},
        {"a tab byte is a blank", "\tb", 10, {{14, 'b'}}},
        {"tab escape from the start", "\\ta", 10, {{74, 'a'}}},
        {"tab escape from inside a stop", "aa\\tb", 10, {{10, 'a'}, {15, 'a'}, {74, 'b'}}},
        {"tab escape from a stop", "\\t\\ta", 10, {{138, 'a'}}},
        {"tab stops count from x", "\\ta", 3, {{67, 'a'}}},
        {"other escapes draw nothing", "a\\qb", 10, {{10, 'a'}, {15, 'b'}}},
        {"two backslashes draw nothing", "\\\\b", 10, {{10, 'b'}}},
        {"character without glyph", "azb", 10, {{10, 'a'}, {15, 'b'}}},
        {"high character without glyph",
         "a\x80\xff"
         "b",
         10,
         {{10, 'a'}, {15, 'b'}}},
        {"a pen left of the page draws nothing there", "ab", -3, {{2, 'b'}}},
        {"a pen past 65535 draws nothing", "ab", 65533, {}},
    };
    const Font font = load_font(font_file(4));
    for (const Case& c : cases) {
        Bitmap target = page(200, 3);
        font.draw_text(c.text, target, c.x, 0);
        EXPECT_EQ(glyphs_on(target, 0), c.drawn) << c.name;
    }
}

// With a blank width of 0 or below, the \t escape leaves the pen, so a, b, c land at 10, 15, 21 by
// the plain advances 5 and 6.
TEST(Font, TabEscapeWithoutTabUnitLeavesThePen) {
    for (std::int32_t space_width : {0, -1, -100}) {
        const Font font = load_font(font_file(space_width));
        Bitmap target = page(200, 3);
        font.draw_text("a\\tb\\tc", target, 10, 0);
        EXPECT_EQ(glyphs_on(target, 0), (Drawn{{10, 'a'}, {15, 'b'}, {21, 'c'}})) << space_width;
    }
}

TEST(Font, GlyphIndexBeyondTheGlyphsDrawsNothingAndKeepsThePen) {
    Bytes bytes = font_file(4);
    const std::size_t map = bytes.size() - 256 - 3 - 4;
    // Map entries naming glyph 3 or 254 point past the three glyphs; such characters draw nothing
    // and leave the pen, so b lands at 5, right after a.
    bytes[map + 'y'] = 3; // one past the last glyph
    bytes[map + 'z'] = 254;
    const Font font = load_font(bytes);
    Bitmap target = page(200, 3);
    font.draw_text("ayzb", target, 0, 0);
    EXPECT_EQ(glyphs_on(target, 0), (Drawn{{0, 'a'}, {5, 'b'}}));
}

TEST(Font, BackslashAtTheEndDrawsNothingAndReadsNoFurther) {
    // The NUL after the backslash still ends the string: the escape must not swallow it, so the
    // 'b' beyond is never reached.
    const char text[] = {'a', '\\', 0, 'b', 0};
    const Font font = load_font(font_file(4));
    Bitmap target = page(200, 3);
    font.draw_text(text, target, 0, 0);
    EXPECT_EQ(glyphs_on(target, 0), (Drawn{{0, 'a'}}));
}

TEST(Font, GlyphPixelsOfZeroLeaveThePage) {
    const Font font = load_font(font_file(4));
    Bitmap target = make(30, 3, [](int x, int y) { return 100 + y * 30 + x; });
    // c at 7 inks only columns 7 and 8; its zero columns 9 and 10 must keep the page's own levels
    // (100 + y×30 + x).
    font.draw_text("c", target, 7, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 30; ++x) {
            const int v = target.pixels[std::size_t(y * 30 + x)];
            if (x == 7)
                EXPECT_EQ(v, 13);
            else if (x == 8)
                EXPECT_EQ(v, 3);
            else
                EXPECT_EQ(v, 100 + y * 30 + x) << x << "," << y;
        }
    // The hole in a.
    font.draw_text("a", target, 20, 0);
    // (22, 1) is a's hole at glyph column 2, so it keeps the page level while (21, 1) takes ink 1.
    EXPECT_EQ(target.pixels[1 * 30 + 22], 100 + 30 + 22);
    EXPECT_EQ(target.pixels[1 * 30 + 21], 1);
}

TEST(Font, TextPastThePageEdgesIsCutOff) {
    const Font font = load_font(font_file(4));
    struct Place {
        int x, y;
    };
    // The places cut text at the left edge (-4), right edge (18) and bottom row (y 2), or put it
    // wholly below (y 3) or right of (x 21) the small page, where nothing may land.
    for (const Place p : {Place{10, 1}, Place{-4, 0}, Place{18, 2}, Place{0, 3}, Place{21, 0}}) {
        // What lands on a small page is what lands on the same corner of a big one.
        Bitmap small = page(20, 3);
        Bitmap big = page(400, 10);
        font.draw_text("bacab cab", small, p.x, p.y);
        font.draw_text("bacab cab", big, p.x, p.y);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(small.pixels[std::size_t(y * 20 + x)],
                          big.pixels[std::size_t(y * 400 + x)])
                    << "at " << x << "," << y << " drawing at " << p.x << "," << p.y;
    }
}

TEST(Font, MissingGlyphImageDrawsNothingButKeepsItsAdvance) {
    Font font = load_font(font_file(4));
    // Glyph 0 loses its image: 'a' then draws nothing, yet b still starts at 5 because a's advance
    // is kept.
    delete font.glyphs.sprites[0];
    font.glyphs.sprites[0] = nullptr;
    Bitmap target = page(200, 3);
    font.draw_text("ab", target, 0, 0);
    EXPECT_EQ(glyphs_on(target, 0), (Drawn{{5, 'b'}}));
}
