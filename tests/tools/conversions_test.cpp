// The pack conversions, PNG and font sources to the show's formats, each
// checked by reading the result back with the show's own loaders and by the
// PNG views that turn it back into a picture.
#include <gtest/gtest.h>

#include <cmath>

#include "gfx/bitmap.h"
#include "gfx/font.h"
#include "gfx/palette.h"
#include "gfx/sprite_set.h"
#include "res/memory_stream.h"
#include "tests/tools/png_fixture.h"
#include "tools/lib/kinds.h"
#include "tools/lib/levels.h"
#include "tools/lib/logo.h"
#include "tools/lib/manifest.h"
#include "tools/lib/png_views.h"

using namespace qvtest;
using qvtools::Bytes;

namespace {

// Outcome of one conversion: whether the kind accepted its sources, the bytes it packed, and the
// refusal text when it did not.
struct Built {
    bool ok;
    Bytes bytes;
    std::string error;
};

// Runs one manifest kind on the given source paths.
Built build(const std::string& kind, const std::vector<std::string>& sources) {
    // An unknown kind name is refused here with its own message, so no conversion runs.
    const qvtools::Kind* k = qvtools::kind_named(kind);
    if (k == nullptr) return {false, {}, "no kind " + kind};
    // A one-entry manifest line, numbered 1, carrying the kind and every source path.
    qvtools::ManifestLine line{1, "entry", kind, sources};
    // Starts with an empty source list, then appends each path in the order given, which is the
    // order the conversion sees.
    qvtools::ConversionInput in{line, {}};
    for (const std::string& s : sources)
        in.sources.push_back(s);
    qvtools::Converted out;
    Built b{};
    // The kind's convert() returns success and writes any refusal into b.error.
    b.ok = k->convert(in, out, b.error);
    // Copied whether or not the conversion succeeded.
    b.bytes = out.bytes;
    return b;
}

TEST(Levels, EightBitLevelsGoToTheNearestDacLevel) {
    // Each 8-bit level must land within half a step of its exact 6-bit value, which picks the
    // nearest DAC level. For example, v8 = 128 gives 31.62, so only 32 passes: 31 is 0.62 away.
    for (int v8 = 0; v8 < 256; ++v8) {
        const double exact = v8 * 63.0 / 255.0;
        EXPECT_LE(std::abs(qvtools::level_to_dac(std::uint8_t(v8)) - exact), 0.5) << v8;
    }
}

// Every DAC level, expanded as the display shows it and converted back, is
// itself: a palette survives PNG -> .pal -> PNG -> .pal unchanged.
TEST(Conversions, PaletteSixBitLevelsRoundTripExactly) {
    TempDir dir;
    Bytes pal(768);
    // Every byte is a DAC level 0 to 63. For example, i = 15 gives (555 + 5) % 64 = 48 and i = 17
    // gives (629 + 5) % 64 = 58.
    for (std::size_t i = 0; i < pal.size(); ++i)
        pal[i] = std::uint8_t((i * 37 + i / 3) % 64);
    platform::IndexedPng png;
    png.width = png.height = 1;
    // One pixel of index 0; only the palette matters to this conversion.
    png.pixels = {0};
    png.palette = qvtools::png_palette_from_pal(pal);
    Built built = build("palette", {write_png(dir, "p.png", png)});
    ASSERT_TRUE(built.ok) << built.error;
    // The expanded palette converts back to exactly the 768 source bytes.
    EXPECT_EQ(built.bytes, pal);

    // What the show loads: entry i is blue, green, red of triple i.
    IMEMFILE in(built.bytes);
    Palette loaded;
    loaded.load_pal(&in);
    // Entry 5 comes from bytes 15 to 17: its red is the triple's first byte and its blue is the
    // third.
    EXPECT_EQ(loaded.entries[5].red, pal[15]);
    EXPECT_EQ(loaded.entries[5].blue, pal[17]);

    platform::IndexedPng card;
    std::string error;
    // The palette card shows each colour as a swatch_size square, 16 swatches to a row.
    ASSERT_TRUE(qvtools::palette_view(built.bytes, card, error)) << error;
    EXPECT_EQ(card.palette, png.palette);
    EXPECT_EQ(card.width, 16 * qvtools::swatch_size);
    // Row 3, column 5 of the swatch grid starts at pixel row 3 * swatch_size and column 5 *
    // swatch_size, and holds colour index 3 * 16 + 5 = 53.
    EXPECT_EQ(
        card.pixels[std::size_t(3 * qvtools::swatch_size * card.width) + 5 * qvtools::swatch_size],
        3 * 16 + 5);
}

TEST(Conversions, AShortPngPaletteLeavesTheRestBlack) {
    TempDir dir;
    // Three colours give only 9 palette bytes. The whole .pal is still 768 bytes, with the 759
    // bytes after the PNG's colours all zero.
    auto png = indexed_picture(2, 2, 3, [](int x, int y) { return x + y; });
    Built built = build("palette", {write_png(dir, "p.png", png)});
    ASSERT_TRUE(built.ok) << built.error;
    ASSERT_EQ(built.bytes.size(), 768u);
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_EQ(built.bytes[i], qvtools::level_to_dac(png.palette[i])) << i;
    EXPECT_EQ(std::count(built.bytes.begin() + 9, built.bytes.end(), 0), 768 - 9);
}

TEST(Conversions, PictureRoundTripsPixelForPixel) {
    TempDir dir;
    // Pixel values cover all 256 indices. For example, (319, 199) gives (2233 + 2587) & 255 = 212.
    auto png = indexed_picture(320, 200, 256, [](int x, int y) { return (x * 7 + y * 13) & 255; });
    const std::string path = write_png(dir, "pic.png", png);
    Built raw = build("picture", {path});
    ASSERT_TRUE(raw.ok) << raw.error;
    // A .raw picture is one byte per pixel, 320 * 200 = 64000.
    ASSERT_EQ(raw.bytes.size(), 64000u);

    Bitmap shown(320, 200);
    IMEMFILE in(raw.bytes);
    load_raw(shown, &in);
    // The last byte is the bottom-right pixel, row 199 column 319, so rows are stored top to
    // bottom.
    EXPECT_EQ(shown.pixels[199 * 320 + 319], png.pixels[63999]);

    // The same PNG also yields the palette used to colour the view.
    Built pal = build("palette", {path});
    platform::IndexedPng back;
    std::string error;
    // With a palette, the view restores the exact pixels and the palette expanded from the .pal.
    ASSERT_TRUE(qvtools::picture_view(raw.bytes, &pal.bytes, back, error)) << error;
    EXPECT_EQ(back.pixels, png.pixels);
    EXPECT_EQ(back.palette, qvtools::png_palette_from_pal(pal.bytes));
    // Without a palette, the view falls back to the grey palette.
    ASSERT_TRUE(qvtools::picture_view(raw.bytes, nullptr, back, error));
    EXPECT_EQ(back.palette, qvtools::grey_png_palette());
}

TEST(Conversions, SpritesRoundTripInOrder) {
    TempDir dir;
    // A 1-pixel-high, a 1-pixel-wide and an odd 17x9 sprite, covering the edge shapes.
    const std::pair<int, int> sizes[] = {{2, 1}, {1, 3}, {17, 9}};
    std::vector<platform::IndexedPng> pngs;
    std::vector<std::string> paths;
    for (const auto& size : sizes) {
        // Named copies: clang before 16 cannot capture a structured binding.
        const int w = size.first, h = size.second;
        // Each pixel is its row-major index mod 16, so any misplaced pixel changes the comparison.
        pngs.push_back(indexed_picture(w, h, 16, [w](int x, int y) { return (x + y * w) % 16; }));
        // Appended, not "..." + std::string: GCC 12 at -O3 takes that for
        // an overlapping copy (-Wrestrict).
        std::string name = "s";
        // Gives s0.png, s1.png, s2.png, in the order of sizes.
        name += std::to_string(paths.size()) + ".png";
        paths.push_back(write_png(dir, name, pngs.back()));
    }
    Built spc = build("sprites", paths);
    ASSERT_TRUE(spc.ok) << spc.error;
    // A 2-byte count, then per sprite 5 header bytes plus width * height pixels: 2 + 7 + 8 + 158 =
    // 175.
    EXPECT_EQ(spc.bytes.size(), 2u + (5 + 2) + (5 + 3) + (5 + 17 * 9));

    IMEMFILE in(spc.bytes);
    SpriteSet set;
    set.load_set(in);
    ASSERT_EQ(set.count, 3);
    // Sprite 1 is the 1x3 one, so the set keeps source order.
    EXPECT_EQ(set.get(1)->width, 1);
    EXPECT_EQ(set.get(1)->height, 3);
    set.destroy_sprites();

    std::vector<platform::IndexedPng> back;
    std::string error;
    // With no palette, each sprite comes back as its own picture, with width and pixels unchanged.
    ASSERT_TRUE(qvtools::sprite_views(spc.bytes, nullptr, back, error)) << error;
    ASSERT_EQ(back.size(), pngs.size());
    for (std::size_t i = 0; i < pngs.size(); ++i) {
        EXPECT_EQ(back[i].width, pngs[i].width);
        EXPECT_EQ(back[i].pixels, pngs[i].pixels) << i;
    }
}

TEST(Conversions, LogoPlanesHoldTheColourBitsMostSignificantFirst) {
    TempDir dir;
    // 40 pixels wide is 5 bytes per row per plane; colours stay in 0 to 7, the three bits the
    // planes hold.
    auto png = indexed_picture(40, 10, 8, [](int x, int y) { return (x / 3 + y) % 8; });
    // Binary 101, so planes 0 and 2 set this pixel's bit and plane 1 does not.
    png.pixels[0] = 5; // bits 0 and 2
    png.pixels[9] = 2; // row 0, byte 1, second pixel: bit 1
    Built spr = build("logo", {write_png(dir, "logo.png", png)});
    ASSERT_TRUE(spr.ok) << spr.error;
    const Bytes& b = spr.bytes;
    // A 16-byte header, then three planes of 10 rows by 5 bytes: 16 + 150 = 166.
    ASSERT_EQ(b.size(), 16u + 3 * 10 * 5);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 16),
              Bytes({'Q', 'V', 'L', 'O', 'G', 'O', 0, 0, 5, 0, 10, 0, 0, 0, 16, 0}));
    const std::size_t plane = 10 * 5;
    // Pixel 0 is the top bit, 0x80, of the first byte of each plane.
    EXPECT_EQ(b[16] & 0x80, 0x80);             // plane 0, pixel 0
    EXPECT_EQ(b[16 + plane] & 0x80, 0);        // plane 1, pixel 0
    EXPECT_EQ(b[16 + 2 * plane] & 0x80, 0x80); // plane 2, pixel 0
    // Pixel 9 is the second pixel of byte 1, bit 0x40; plane 1 holds colour bit 1, the only bit
    // set in 2.
    EXPECT_EQ(b[16 + plane + 1] & 0x40, 0x40); // plane 1, pixel 9

    platform::IndexedPng back;
    std::string error;
    // Reading the planes back gives the original 8-colour pixels.
    ASSERT_TRUE(qvtools::logo_view(spr.bytes, nullptr, back, error)) << error;
    EXPECT_EQ(back.width, 40);
    EXPECT_EQ(back.height, 10);
    EXPECT_EQ(back.pixels, png.pixels);
}

TEST(Conversions, TheLargestLogosThatFitAreAccepted) {
    TempDir dir;
    // 400 x 6: 50-byte rows; 8 x 306: the most rows; 176 x 136: 16 + 8976 bytes.
    const std::pair<int, int> sizes[] = {{400, 6}, {8, 306}, {176, 136}};
    // Each size sits at one limit: 400 is the widest, 306 rows the tallest, and 176x136 fills
    // exactly 16 + 22 * 136 * 3 = 8992 bytes.
    for (const auto& [w, h] : sizes) {
        auto png = indexed_picture(w, h, 8, [](int x, int y) { return (x ^ y) & 7; });
        Built spr = build("logo", {write_png(dir, "l.png", png)});
        EXPECT_TRUE(spr.ok) << w << "x" << h << ": " << spr.error;
        // No accepted logo may be larger than what the show reads.
        EXPECT_LE(spr.bytes.size(), qvtools::Logo::most_bytes_read);
    }
}

// Each refusal names the source and what is wrong with it.
TEST(Conversions, RefusalsSayWhy) {
    TempDir dir;
    const std::string rgb = write_rgb_png(dir, "rgb.png");
    const std::string small =
        write_png(dir, "small.png", indexed_picture(8, 2, 8, [](int, int) { return 1; }));
    // A 16-colour picture that is colour 7 everywhere except pixel (3, 1), which gets the given
    // colour, so only shape or that pixel can be wrong.
    auto logo = [&](const std::string& name, int w, int h, int colour) {
        return write_png(dir, name, indexed_picture(w, h, 16, [=](int x, int y) {
                             return x == 3 && y == 1 ? colour : 7;
                         }));
    };
    const std::string not_indexed = rgb + ": the PNG is RGB, not indexed (palette) colour";
    struct Case {
        const char* kind;
        std::vector<std::string> sources;
        std::string error;
    };
    // The sprites case names the RGB source, which comes second, so each source is checked and the
    // first bad one is named.
    const Case cases[] = {
        {"picture", {rgb}, not_indexed},
        {"palette", {rgb}, not_indexed},
        {"sprites", {small, rgb}, not_indexed},
        {"logo", {rgb}, not_indexed},
        {"picture", {small}, small + ": the picture is 8x2; a .raw picture is 320x200"},
        {"logo",
         {logo("wide.png", 408, 4, 1)},
         dir.file("wide.png") + ": the logo is 408 pixels wide; at most 400 fit the screen"},
        {"logo",
         {logo("tall.png", 8, 307, 1)},
         dir.file("tall.png") + ": the logo is 307 rows high; at most 306 fit the screen"},
        {"logo",
         {logo("big.png", 400, 60, 1)},
         dir.file("big.png") + ": the logo is 400x60 pixels: its header and three planes take "
                               "9016 bytes, and the show reads only 8992"},
        {"logo",
         {logo("odd.png", 12, 4, 1)},
         dir.file("odd.png") + ": the logo is 12 pixels wide; its width must be a multiple of 8"},
        {"logo",
         {logo("colour.png", 16, 4, 8)},
         dir.file("colour.png") + ": pixel (3, 1) has colour 8; a logo uses colours 0 to 7 only"},
    };
    for (const Case& c : cases) {
        Built b = build(c.kind, c.sources);
        EXPECT_FALSE(b.ok) << c.kind;
        EXPECT_EQ(b.error, c.error) << c.kind;
    }
}

// A sheet of 4 columns of 6x5 cells; the glyph of cell i has pixels in
// columns i % 3 and 4 only, so its advance is 5 - i % 3.
struct FontFixture {
    // Each fixture has its own directory, so cases don't share files.
    TempDir dir;
    platform::IndexedPng sheet;
    FontFixture() {
        // 24x15 holds 4 columns by 3 rows of 6x5 cells, 12 in all. Row 2 of every cell stays
        // empty, and colour 1 + cell % 3 varies by cell.
        sheet = indexed_picture(24, 15, 4, [](int x, int y) {
            const int cell = (y / 5) * 4 + x / 6, cx = x % 6;
            return (cx == cell % 3 || cx == 4) && y % 5 != 2 ? 1 + cell % 3 : 0;
        });
        // The sheet sits in font/ beside the source, since the source names it by a relative path.
        std::filesystem::create_directory(dir.path() / "font");
        write_png(dir, "font/glyphs.png", sheet);
    }
    // Each call writes font/f.font and returns its path.
    std::string source(const std::string& text) const { return dir.write("font/f.font", text); }
};

// Two 'chars' ranges give 6 + 3 = 9 glyphs. The comment line, blank line and trailing '#' comments
// must be ignored.
const char* const good_source = "# a small font\n"
                                "\n"
                                "sheet glyphs.png   # beside this file\n"
                                "cell 6 5\n"
                                "columns 4\n"
                                "chars 65 70        # A-F\n"
                                "chars 48 50\n"
                                "space 3\n";

TEST(Conversions, FontGlyphsAreCellsAdvancingByTheirContentWidth) {
    FontFixture f;
    Built fnt = build("font", {f.source(good_source)});
    ASSERT_TRUE(fnt.ok) << fnt.error;

    IMEMFILE in(fnt.bytes);
    Font font(in);
    // Glyphs number in listing order: 'A' to 'F' are 0 to 5, and '0' to '2' are 6 to 8.
    ASSERT_EQ(font.glyph_count, 9);
    EXPECT_EQ(font.space_width, 3);
    const std::string chars = "ABCDEF012";
    for (int c = 0; c < 256; ++c) {
        const std::size_t at = chars.find(char(c));
        // Every character not listed maps to 255.
        EXPECT_EQ(font.glyph_of[c], at == std::string::npos ? 255 : int(at)) << c;
    }
    for (int g = 0; g < 9; ++g) {
        // For example, glyph 4 ('E') has content from column 1 to 4, so its advance is 4.
        EXPECT_EQ(font.advance[std::size_t(g)], 5 - g % 3) << g;
        const Bitmap& glyph = *font.glyphs.get(g);
        ASSERT_EQ(glyph.width, 6);
        ASSERT_EQ(glyph.height, 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x)
                EXPECT_EQ(glyph.pixels[std::size_t(y * 6 + x)],
                          f.sheet.pixels[std::size_t((g / 4 * 5 + y) * 24 + g % 4 * 6 + x)]);
    }

    // The sheet view holds the same cells, and its source packs the same font.
    platform::IndexedPng view;
    std::string source, error;
    // The view returns a sheet picture and a source text that names "sheet.png" as its sheet.
    ASSERT_TRUE(qvtools::font_view(fnt.bytes, nullptr, "sheet.png", view, source, error)) << error;
    EXPECT_EQ(view.width, qvtools::font_sheet_columns * 6);
    // One cell high, so all 9 glyphs fit in a single row of font_sheet_columns cells.
    EXPECT_EQ(view.height, 5);
    for (int g = 0; g < 9; ++g)
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x)
                EXPECT_EQ(view.pixels[std::size_t(y * view.width + g * 6 + x)],
                          f.sheet.pixels[std::size_t((g / 4 * 5 + y) * 24 + g % 4 * 6 + x)]);
    // Saved under the name the generated source uses, beside the source written next.
    write_png(f.dir, "font/sheet.png", view);
    Built again = build("font", {f.dir.write("font/again.font", source)});
    ASSERT_TRUE(again.ok) << again.error << "\n" << source;
    // Repacking the generated source and sheet gives byte-identical output.
    EXPECT_EQ(again.bytes, fnt.bytes);
}

TEST(Conversions, BadFontSourceLinesAreNamedByNumber) {
    struct Case {
        std::string text;
        std::string error; // after "FILE:"
    };
    const std::string head = "sheet glyphs.png\ncell 6 5\ncolumns 4\n";
    // Messages tied to one line start with its number. Whole-file problems start with a space and
    // no number.
    const Case cases[] = {
        {head + "chars 65 70\nspace 3\nwidth 4\n",
         "6: unknown keyword 'width' (known: sheet cell columns chars space)"},
        {"sheet glyphs.png\ncell 0 5\n", "2: cell width must be 1 to 255 and height 1 to 65535, "
                                         "found '0 5'"},
        {"sheet glyphs.png\ncell 6\n", "2: expected 'cell WIDTH HEIGHT'"},
        {head + "chars 70 65\n", "4: expected two character codes 0 to 255, the first not above "
                                 "the last, found '70 65'"},
        {head + "chars 65 70\nchars 70 71\n", "5: character 70 is already listed"},
        {head + "chars 0 255\n", "4: more than 255 characters"},
        {head + "columns 5\n", "4: a second 'columns' line"},
        {head + "space -1\n", "4: space width must be 0 to 255, found '-1'"},
        {head + "chars 65 70\n", " no 'space' line"},
        {head + "space 3\n", " no 'chars' line"},
        {head + "chars 32 44\nspace 3\n",
         " the cell of character 44 (glyph 12, at 0, 15) lies outside the 24x15 sheet"},
    };
    for (const Case& c : cases) {
        FontFixture f;
        const std::string path = f.source(c.text);
        Built b = build("font", {path});
        EXPECT_FALSE(b.ok);
        // Each error is prefixed with the source path and a colon.
        EXPECT_EQ(b.error, path + ":" + c.error);
    }
}

TEST(Conversions, AFontSheetThatIsNotIndexedIsNamed) {
    FontFixture f;
    // Replaces the fixture's indexed sheet with an RGB PNG at the same path.
    const std::string rgb = write_rgb_png(f.dir, "font/glyphs.png");
    const std::string source = f.source(good_source);
    Built b = build("font", {source});
    EXPECT_FALSE(b.ok);
    EXPECT_EQ(b.error, source + ":3: sheet 'glyphs.png': " + rgb +
                           ": the PNG is RGB, not indexed (palette) colour");
}

// Views refuse entries whose layout does not hold together, each with its
// reason.
TEST(PngViews, MalformedEntriesGiveAReason) {
    using View = bool (*)(const Bytes&, std::string&);
    // Captureless lambdas, so each converts to the plain function pointer View.
    const View picture = [](const Bytes& b, std::string& error) {
        platform::IndexedPng png;
        return qvtools::picture_view(b, nullptr, png, error);
    };
    const View palette = [](const Bytes& b, std::string& error) {
        platform::IndexedPng png;
        return qvtools::palette_view(b, png, error);
    };
    const View sprites = [](const Bytes& b, std::string& error) {
        std::vector<platform::IndexedPng> many;
        return qvtools::sprite_views(b, nullptr, many, error);
    };
    const View font = [](const Bytes& b, std::string& error) {
        platform::IndexedPng png;
        std::string source;
        return qvtools::font_view(b, nullptr, "s.png", png, source, error);
    };
    const View logo = [](const Bytes& b, std::string& error) {
        platform::IndexedPng png;
        return qvtools::logo_view(b, nullptr, png, error);
    };
    // A logo header of 2 bytes by 3 rows at offset 16, in 16 bytes.
    Bytes short_logo(16, 0);
    // Header fields as the logo test packs them: 2 bytes per row at byte 8, 3 rows at byte 10,
    // offset 16 at byte 14.
    short_logo[8] = 2;
    short_logo[10] = 3;
    short_logo[14] = 16;
    // The same with its data at 0x2314, in 9000 bytes.
    Bytes far_logo = short_logo;
    // Offset 0x2314 is 8980. Planes end at 8980 + 18 = 8998, past 8992, even though all 9000 bytes
    // are there.
    far_logo[14] = 0x14;
    far_logo[15] = 0x23;
    far_logo.resize(9000);
    const struct {
        View view;
        Bytes bytes;
        const char* error;
    } cases[] = {
        {picture, Bytes(63999), "a picture is 320x200, 64000 bytes; this entry is 63999"},
        {palette, Bytes(767), "its palette is 767 bytes, not 768"},
        {sprites, Bytes{1, 0, 0, 2, 0, 1, 0, 9}, "sprite 0 of 1 is cut short in its pixels"},
        {sprites, Bytes{1, 0, 1, 1, 0, 1, 0, 9}, "sprite 0 has kind 1, not Indexed8 (0)"},
        {sprites, Bytes{0, 0, 7}, "1 bytes follow the last sprite"},
        {font, Bytes{0, 0}, "a font of 0 glyphs is 262 bytes; this entry is 2"},
        {logo, short_logo, "the logo's planes end at byte 34, past its 16 bytes"},
        {logo, far_logo, "the logo's planes end at byte 8998, past the 8992 bytes the show reads"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(c.view(c.bytes, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

} // namespace
