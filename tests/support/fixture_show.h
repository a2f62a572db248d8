// A small but complete show, made by the test: every archive entry the
// presentation opens and a short S3M module, written into a folder.
//
// Pictures are solid colours so that a frame tells which one is shown:
//   debut k (1-4) colour 10 + k, menu picture 2, viewer picture 1, closing 3.
// Every palette holds one colour in all 256 entries, with a 63 level, so
// that every fade step shows.  Sprites 0-5 (menu highlights) are 40x10 of
// colour 100 + i, the arrows 150-153, the cursor an 8x8 triangle of 250.
// The mask f.raw is the row number, so a dissolve reveals whole rows.
// The font has one glyph, 'x', a 5x5 block of `ink` advancing 5 pixels, and
// blanks 4 wide.  Text i has pages[i] pages; the first line of page p is
// i + 1 x's, a blank and p + 1 x's, so row 12 of a frame says which page of
// which text it shows (see decode_page).
//
// The song: speed 3, tempo 200 (a row lasts 37.5 ms, a pattern 2.4 s), six
// orders, looping.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gfx/bitmap.h"
#include "gfx/font.h"
#include "gfx/palette.h"
#include "gfx/sprite_set.h"
#include "tools/lib/archive_writer.h"
#include "tools/lib/s3m_writer.h"

namespace fixture {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t viewer_colour = 1;
constexpr std::uint8_t menu_colour = 2;
constexpr std::uint8_t closing_colour = 3;
constexpr std::uint8_t ink = 200;
constexpr std::uint8_t cursor_colour = 250;
constexpr int pages[6] = {1, 2, 3, 1, 2, 1};
constexpr double row_ms = 37.5;

inline std::uint8_t debut_colour(int k) {
    return std::uint8_t(10 + k);
}
inline std::uint8_t highlight_colour(int i) {
    return std::uint8_t(100 + i);
}

inline Bitmap solid(int w, int h, std::uint8_t colour) {
    Bitmap b{std::uint16_t(w), std::uint16_t(h)};
    for (std::uint32_t i = 0; i < b.pixel_count; ++i)
        b.pixels[i] = colour;
    return b;
}

inline Bytes raw_of(const Bitmap& b) {
    return Bytes(b.pixels.get(), b.pixels.get() + b.pixel_count);
}

// 256 entries of one colour (red, green, blue as 6-bit levels).
inline Bytes pal_of(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    Bytes out;
    for (int i = 0; i < 256; ++i) {
        out.push_back(red);
        out.push_back(green);
        out.push_back(blue);
    }
    return out;
}

inline Bytes sprites(int count) {
    std::vector<Bitmap> images;
    for (int i = 0; i < 6; ++i)
        images.push_back(solid(40, 10, highlight_colour(i)));
    images.push_back(solid(20, 16, 150));
    images.push_back(solid(20, 16, 151));
    images.push_back(solid(24, 18, 152));
    images.push_back(solid(24, 18, 153));
    Bitmap cursor = solid(8, 8, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x <= y; ++x)
            cursor.pixels[std::size_t(y * 8 + x)] = cursor_colour;
    images.push_back(std::move(cursor));
    std::vector<const Bitmap*> list;
    for (int i = 0; i < count && i < int(images.size()); ++i)
        list.push_back(&images[std::size_t(i)]);
    return sprite_set_bytes(list);
}

inline Bytes font() {
    Bitmap glyph = solid(5, 5, ink);
    return font_bytes({&glyph}, "x", 4);
}

inline std::string text(int i) {
    std::string out;
    for (int p = 0; p < pages[i]; ++p) {
        out += std::string(std::size_t(i + 1), 'x') + " " + std::string(std::size_t(p + 1), 'x') +
               "\r\n";
        // The last page holds its first line only.
        if (p + 1 < pages[i])
            for (int l = 1; l < 13; ++l)
                out += "x\r\n";
    }
    return out;
}

// A planar logo: row_bytes x rows of three planes; pixel colour (x / 4) % 8.
inline Bytes logo(std::uint16_t row_bytes, std::uint16_t rows, std::uint16_t data_offset = 16) {
    Bytes out(data_offset, 0);
    auto put16 = [&](std::size_t at, std::uint16_t v) {
        out[at] = std::uint8_t(v);
        out[at + 1] = std::uint8_t(v >> 8);
    };
    put16(8, row_bytes);
    put16(10, rows);
    put16(14, data_offset);
    for (int plane = 0; plane < 3; ++plane)
        for (int r = 0; r < rows; ++r)
            for (int b = 0; b < row_bytes; ++b) {
                std::uint8_t byte = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    const int colour = ((b * 8 + bit) / 4) % 8;
                    if (colour & (1 << plane)) byte |= std::uint8_t(0x80 >> bit);
                }
                out.push_back(byte);
            }
    return out;
}

// The logo's colours: entry c of 0-7 is (63, 8c, 63 - 8c); the rest black.
inline Bytes logo_pal() {
    Bytes out(768, 0);
    for (int c = 0; c < 8; ++c) {
        out[std::size_t(3 * c)] = 63;
        out[std::size_t(3 * c + 1)] = std::uint8_t(8 * c);
        out[std::size_t(3 * c + 2)] = std::uint8_t(63 - 8 * c);
    }
    return out;
}

// A palette whose entries all differ where the show draws: the menu and
// viewer pictures, the text's ink, the highlights and the cursor.  For
// tests that see only colours (a browser's canvas), which under one
// colour could not tell the menu from a text.
inline Bytes distinct_pal() {
    Bytes out;
    for (int i = 0; i < 256; ++i) {
        out.push_back(std::uint8_t(i & 63));
        out.push_back(std::uint8_t((i >> 2) & 63));
        out.push_back(std::uint8_t(63 - (i & 63)));
    }
    return out;
}

struct Options {
    int sprite_count = 11;
    Bytes logo = fixture::logo(4, 8);
    std::string left_out; // an entry the archive does not hold
    Bytes menu_palette = pal_of(0, 20, 40);
};

inline qvtools::Bytes archive(const Options& options = {}) {
    static const char* const texts[6] = {"general.txt",  "competit.txt", "features.txt",
                                         "howtoget.txt", "contacts.txt", "credits.txt"};
    qvtools::ArchiveWriter w;
    std::string error;
    auto add = [&](const char* name, const Bytes& bytes) {
        if (options.left_out != name) w.add(name, bytes, 0, error);
    };
    add("menu1.pal", options.menu_palette);
    add("menu1.raw", raw_of(solid(320, 200, menu_colour)));
    add("menu2.pal", pal_of(5, 5, 5));
    add("menu2.raw", raw_of(solid(320, 200, viewer_colour)));
    add("buttons.spc", sprites(options.sprite_count));
    add("font.fnt", font());
    Bytes mask(320 * 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            mask[std::size_t(y * 320 + x)] = std::uint8_t(y);
    add("f.raw", mask);
    for (int k = 1; k <= 4; ++k) {
        const std::string n = std::to_string(k);
        add(("debut" + n + ".raw").c_str(), raw_of(solid(320, 200, debut_colour(k))));
        add(("debut" + n + ".pal").c_str(), pal_of(63, std::uint8_t(10 * k), 0));
    }
    for (int i = 0; i < 6; ++i) {
        const std::string t = text(i);
        add(texts[i], Bytes(t.begin(), t.end()));
    }
    add("theend.raw", raw_of(solid(320, 200, closing_colour)));
    add("theend.pal", pal_of(0, 63, 30));
    add("skelwyn.spr", options.logo);
    add("skelwyn.pal", logo_pal());
    return w.build();
}

inline s3m::Song song() {
    s3m::Song s;
    s.title = "fixture";
    s.channels = 2;
    s.initial_speed = 3;
    s.initial_tempo = 200;
    s.instruments.push_back(s3m::square_wave("square", 512, 64));
    for (int p = 0; p < 6; ++p) {
        s3m::Pattern pattern(2);
        for (int row = 0; row < s3m::rows_per_pattern; row += 8) {
            s3m::Cell& c = pattern.at(row, row / 8 % 2);
            c.note = s3m::note(4, (row / 8 + p) % 12);
            c.instrument = 1;
            c.volume = 32;
        }
        s.patterns.push_back(pattern);
    }
    s.orders = {0, 1, 2, 3, 4, 5};
    return s;
}

// Which text (0-5) and page a 320x200 frame shows, from row 12 of its text
// area, or false when it shows no complete first line of a page.
inline bool decode_page(const std::uint8_t* pixels, int& text, int& page) {
    const std::uint8_t* row = pixels + 12 * 320;
    if (row[5] != viewer_colour) return false;
    int x = 10;
    auto run = [&] {
        int n = 0;
        while (x < 280 && row[x] == ink) {
            ++n;
            ++x;
        }
        return n;
    };
    const int a = run();
    for (int blank = 0; blank < 4; ++blank, ++x)
        if (row[x] != viewer_colour) return false;
    const int b = run();
    if (a == 0 || b == 0 || a % 5 || b % 5) return false;
    for (; x < 280; ++x)
        if (row[x] != viewer_colour) return false;
    text = a / 5 - 1;
    page = b / 5 - 1;
    return text < 6 && page < pages[text];
}

// The pages the built-in tour shows of this show, in order, from text
// `first` page `page` on (a run started there): each text's pages forwards
// to its last, then back to its first, for every text from `first` to the
// sixth.
inline std::vector<std::pair<int, int>> tour_pages(int first = 0, int page = 0) {
    std::vector<std::pair<int, int>> want;
    for (int text = first; text < 6; ++text) {
        for (int p = text == first ? page : 0; p < pages[text]; ++p)
            want.emplace_back(text, p);
        for (int p = pages[text] - 2; p >= 0; --p)
            want.emplace_back(text, p);
    }
    return want;
}

} // namespace fixture
