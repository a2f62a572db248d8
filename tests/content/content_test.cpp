// What the generators drew, checked against what the show does with it: the
// menu puts highlights over its labels and takes them off again with the
// pixels it grabbed, the viewer erases its arrows with its own picture and
// repaints the page's left 280 columns, the dissolve walks the mask's colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "content/generators/menu_layout.h"
#include "gfx/bitmap.h"
#include "gfx/font.h"
#include "platform/files/png_file.h"
#include "res/memory_stream.h"
#include "tools/lib/font_source.h"

namespace {

namespace ml = menu_layout;
namespace vl = viewer_layout;

platform::IndexedPng load(const std::string& name) {
    platform::IndexedPng png;
    std::string error;
    EXPECT_TRUE(platform::read_indexed_png(std::string(QV_CONTENT_BUILD) + "/" + name, png, error))
        << error;
    return png;
}

std::uint8_t px(const platform::IndexedPng& p, int x, int y) {
    return p.pixels[std::size_t(y) * std::size_t(p.width) + std::size_t(x)];
}

double luminance(const platform::IndexedPng& p, int index) {
    const auto* c = &p.palette[std::size_t(index) * 3];
    return (0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]) / 255.0;
}

TEST(MenuHighlights, EachLightsExactlyTheLabelItCovers) {
    const platform::IndexedPng menu = load("menu1.png");
    ASSERT_EQ(menu.width, 320);
    ASSERT_EQ(menu.height, 200);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(ml::labels[i].text);
        const platform::IndexedPng hl = load("hilite" + std::to_string(i) + ".png");
        const int x0 = ml::labels[i].x, y0 = ml::labels[i].y;
        // Inside the screen and inside the entry's band of rows.
        ASSERT_LE(x0 + hl.width, 320);
        ASSERT_GE(y0, ml::entry_bounds[i]);
        ASSERT_LE(y0 + hl.height, ml::entry_bounds[i + 1]);

        std::set<std::pair<int, int>> unlit, lit;
        int changed = 0;
        for (int y = 0; y < hl.height; ++y)
            for (int x = 0; x < hl.width; ++x) {
                const int m = px(menu, x0 + x, y0 + y), s = px(hl, x, y);
                if (m >= ml::label_first && m < ml::label_first + ml::label_count)
                    unlit.insert({x, y});
                if (s == ml::lit_ink) lit.insert({x, y});
                changed += m != s;
            }
        // The whole label lies under the highlight, lettered the same.
        EXPECT_GT(unlit.size(), 40u);
        EXPECT_EQ(unlit, lit);
        // ... and no unlit lettering runs past the highlight's edges.
        for (int y = y0 - 1; y <= y0 + hl.height; ++y) {
            for (int x : {x0 - 1, x0 + hl.width}) {
                int m = px(menu, x, y);
                EXPECT_FALSE(m >= ml::label_first && m < ml::label_first + ml::label_count)
                    << "label ink at (" << x << ", " << y << ")";
            }
        }
        // Lit at a glance: most of the area changes.
        EXPECT_GT(changed * 2, hl.width * hl.height);
    }
}

TEST(ViewerArrows, DifferFromTheViewerPictureOnlyWhereTheArrowIs) {
    const platform::IndexedPng viewer = load("menu2.png");
    struct Case {
        const char* normal;
        const char* hover;
        int x, y;
    } cases[] = {{"up.png", "up_hover.png", vl::up_x, vl::up_y},
                 {"down.png", "down_hover.png", vl::down_x, vl::down_y}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.normal);
        const platform::IndexedPng normal = load(c.normal), hover = load(c.hover);
        ASSERT_EQ(normal.width, hover.width);
        ASSERT_EQ(normal.height, hover.height);
        ASSERT_LE(c.x + normal.width, 320);
        ASSERT_LE(c.y + normal.height, 200);
        int drawn = 0, hover_differs = 0;
        for (int y = 0; y < normal.height; ++y)
            for (int x = 0; x < normal.width; ++x) {
                const std::uint8_t v = px(viewer, c.x + x, c.y + y);
                // The columns a page turn repaints from the bare picture stay bare,
                // so the repaint never chops the arrow.
                if (c.x + x < vl::text_area_width) {
                    EXPECT_EQ(px(normal, x, y), v);
                    EXPECT_EQ(px(hover, x, y), v);
                }
                drawn += px(normal, x, y) != v;
                hover_differs += px(hover, x, y) != px(normal, x, y);
            }
        EXPECT_GT(drawn, normal.width * normal.height / 4);
        EXPECT_GT(hover_differs, normal.width * normal.height / 4);
    }
}

TEST(Pointer, IsASmallCrispArrowOnATransparentGround) {
    const platform::IndexedPng cursor = load("cursor.png");
    EXPECT_LE(cursor.width, 16);
    EXPECT_LE(cursor.height, 20);
    EXPECT_NE(px(cursor, 0, 0), 0) << "the tip is the hot spot, at the corner";
    std::set<int> colours;
    int clear = 0;
    for (std::uint8_t v : cursor.pixels) {
        if (v == 0)
            ++clear;
        else
            colours.insert(v);
    }
    EXPECT_GT(clear, int(cursor.pixels.size()) / 3);
    EXPECT_LE(colours.size(), 3u);
    // A light fill edged in dark reads on every picture.
    const platform::IndexedPng menu = load("menu1.png");
    double lo = 1, hi = 0;
    for (int v : colours) {
        lo = std::min(lo, luminance(menu, v));
        hi = std::max(hi, luminance(menu, v));
    }
    EXPECT_GT(hi - lo, 0.8);
}

TEST(DissolveMask, GivesEveryColourAnEqualShareOfTheScreen) {
    const platform::IndexedPng mask = load("mask.png");
    ASSERT_EQ(mask.width, 320);
    ASSERT_EQ(mask.height, 200);
    std::vector<int> count(256, 0);
    for (std::uint8_t v : mask.pixels)
        ++count[v];
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(count[std::size_t(c)], 250) << "colour " << c;
}

TEST(Logo, IsEightColoursInWholeBytesOfPlane) {
    const platform::IndexedPng logo = load("skelwyn.png");
    EXPECT_EQ(logo.width, 160);
    EXPECT_EQ(logo.height, 132);
    EXPECT_EQ(logo.width % 8, 0);
    EXPECT_LT(*std::max_element(logo.pixels.begin(), logo.pixels.end()), 8);
    std::set<std::uint8_t> used(logo.pixels.begin(), logo.pixels.end());
    EXPECT_EQ(used.size(), 8u);
}

// The viewer's font as the show reads it, built by the same conversion the
// archive's font entry goes through.
struct ShowFont {
    std::unique_ptr<Font> font;
    ShowFont() {
        qvtools::Bytes bytes;
        std::string error;
        EXPECT_TRUE(qvtools::font_from_source_file(std::string(QV_CONTENT_BUILD) + "/font.font",
                                                   bytes, error))
            << error;
        IMEMFILE in(std::move(bytes));
        font = std::make_unique<Font>(in);
    }
};

// The columns and rows a line of text changes when drawn at (x, y).
struct Inked {
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    std::set<std::uint8_t> colours;
};

Inked draw_line(const Font& font, const std::string& line, int width, int x, int y) {
    Bitmap page(std::uint16_t(width), 40);
    std::memset(page.pixels.get(), 0, page.pixel_count);
    font.draw_text(line.c_str(), page, x, y);
    Inked out;
    for (int j = 0; j < 40; ++j)
        for (int i = 0; i < width; ++i) {
            std::uint8_t v = page.pixels[std::size_t(j) * std::size_t(width) + std::size_t(i)];
            if (v == 0) continue;
            out.left = std::min(out.left, i);
            out.right = std::max(out.right, i);
            out.top = std::min(out.top, j);
            out.bottom = std::max(out.bottom, j);
            out.colours.insert(v);
        }
    return out;
}

TEST(ViewerFont, FitsTheLinePitchAndReadsOnThePage) {
    ShowFont f;
    // DOS text: \x8E \x99 \x9A \x82 are code page 437's A, O and U umlaut and e acute.
    const std::string sample = "Quorvane Skelwyn Tour '97: gjpqy |[]{} \x8E\x99\x9A\x82";
    Inked ink = draw_line(*f.font, sample, 400, 10, 10);
    ASSERT_GE(ink.right, 0);
    EXPECT_GT(ink.right -
                  draw_line(*f.font, sample.substr(0, sample.size() - 4), 400, 10, 10).right,
              4 * 4)
        << "the accented letters have glyphs";
    EXPECT_GE(ink.top, 10);
    EXPECT_LT(ink.bottom, 10 + vl::line_pitch) << "lines would run into each other";
    EXPECT_EQ(ink.colours, (std::set<std::uint8_t>{ml::text_ink, ml::text_shadow}));
    // Letters stand apart: "ll" is wider than "l" by more than one stroke.
    EXPECT_GT(draw_line(*f.font, "ll", 100, 0, 0).right,
              2 * draw_line(*f.font, "l", 100, 0, 0).right);

    // The ink is light on the dark page the viewer draws it on.
    const platform::IndexedPng menu = load("menu1.png");
    const platform::IndexedPng viewer = load("menu2.png");
    EXPECT_EQ(menu.palette, viewer.palette);
    double brightest_page = 0;
    for (int c = ml::panel_first; c < ml::panel_first + ml::panel_count; ++c)
        brightest_page = std::max(brightest_page, luminance(menu, c));
    EXPECT_GT(luminance(menu, ml::text_ink) - brightest_page, 0.5);
    // The page under the text is the page's own colours.
    for (int y = vl::text_y; y < vl::text_y + vl::lines_per_page * vl::line_pitch; ++y)
        for (int x = vl::text_x - 4; x < 272; ++x) {
            int v = px(viewer, x, y);
            ASSERT_TRUE(v >= ml::panel_first && v < ml::panel_first + ml::panel_count)
                << "(" << x << ", " << y << ")";
        }
}

TEST(ViewerFont, EveryLineOfTheTextsStaysOnThePage) {
    ShowFont f;
    const char* names[] = {"general", "competit", "features", "howtoget", "contacts", "credits"};
    int checked = 0;
    for (const char* name : names) {
        std::ifstream in(std::string(QV_TEXTS_DIR) + "/" + name + ".txt", std::ios::binary);
        // Every text of the menu is part of the demo show.
        EXPECT_TRUE(in) << "no " << name << ".txt in " << QV_TEXTS_DIR;
        if (!in) continue;
        ++checked;
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.size() > 80) line.resize(80); // the show keeps 80 characters
            Inked ink = draw_line(*f.font, line, 2000, vl::text_x, 0);
            EXPECT_LT(ink.right, 272) << name << ".txt:" << number << " runs off the page";
        }
    }
    EXPECT_EQ(checked, 6);
}

} // namespace
