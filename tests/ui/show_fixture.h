// A small show built inside the test: the screen, button sprites, cursor,
// mouse, font, menu and viewer pictures, wipe table and an archive of texts,
// all filled into the presentation context as the program entry does it.
//
// The font has one glyph, 'x', a solid 5x5 block of colour `ink` advancing 5
// pixels, so a line of k x's is a 5k x 5 block: the tests write line k of a
// text as k x's and can tell from the screen which line is drawn where.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gfx/bitmap.h"
#include "gfx/font.h"
#include "gfx/screen.h"
#include "gfx/sprite_set.h"
#include "platform/machine/vga.h"
#include "res/memory_stream.h"
#include "res/resource_file.h"
#include "scripted_input.h"
#include "ui/dissolve.h"
#include "ui/mouse.h"
#include "ui/presentation.h"
#include "ui/text_viewer.h"

constexpr int screen_w = 320;
constexpr int screen_h = 200;
constexpr std::uint8_t ink = 200;
constexpr int cursor_size = 8;

// An archive whose entries are texts held in memory.
class TextArchive : public IRESFILE {
  public:
    TextArchive() : IRESFILE("/nonexistent/quorvane.res") {}
    IFILE* open(const char* name) override {
        ++opened;
        return new IMEMFILE(texts.at(name).data(), std::uint32_t(texts.at(name).size()));
    }
    std::map<std::string, std::string> texts;
    int opened = 0;
};

// Line k (from 1) is k x's; lines end in CR LF.
inline std::string text_of_lines(int count) {
    std::string text;
    for (int k = 1; k <= count; ++k)
        text += std::string(std::size_t(k), 'x') + "\r\n";
    return text;
}

inline std::unique_ptr<Bitmap> solid(int w, int h, std::uint8_t colour) {
    auto b = std::make_unique<Bitmap>(std::uint16_t(w), std::uint16_t(h));
    for (std::uint32_t i = 0; i < b->pixel_count; ++i)
        b->pixels[i] = colour;
    return b;
}

using Pixels = std::vector<std::uint8_t>;

inline Pixels display() {
    const std::uint8_t* m = platform::display_memory();
    return Pixels(m, m + screen_w * screen_h);
}

inline Pixels pixels_of(const Bitmap& b) {
    return Pixels(b.pixels.get(), b.pixels.get() + b.pixel_count);
}

// Opaque (or, with transparent, skipping 0) copy of a bitmap into a screen image.
inline void put(Pixels& screen, const Bitmap& b, int x, int y, bool transparent = false) {
    for (int r = 0; r < b.height; ++r)
        for (int c = 0; c < b.width; ++c) {
            const std::uint8_t v = b.pixels[std::size_t(r * b.width + c)];
            if (transparent && v == 0) continue;
            screen[std::size_t((y + r) * screen_w + x + c)] = v;
        }
}

// "" when equal, else how many pixels differ and the first of them.
inline std::string difference(const Pixels& got, const Pixels& want) {
    int count = 0, first = -1;
    for (std::size_t i = 0; i < want.size(); ++i)
        if (got[i] != want[i]) {
            if (first < 0) first = int(i);
            ++count;
        }
    if (count == 0) return "";
    char line[128];
    std::snprintf(line, sizeof line, "%d pixels differ, first at (%d, %d): %d instead of %d", count,
                  first % screen_w, first / screen_w, got[std::size_t(first)],
                  want[std::size_t(first)]);
    return line;
}

struct ShowFixture : ::testing::Test {
    ShowFixture() {
        screen = std::make_unique<Screen>(screen_w, screen_h);

        // Sprites 0-5 highlights, 6-9 the arrows, 10 the cursor (a triangle
        // with transparent pixels).
        std::vector<std::unique_ptr<Bitmap>> images;
        for (int i = 0; i < 6; ++i)
            images.push_back(solid(40, 10, std::uint8_t(100 + i)));
        images.push_back(solid(20, 16, 150)); // up, normal
        images.push_back(solid(20, 16, 151)); // up, hover
        images.push_back(solid(24, 18, 152)); // down, normal
        images.push_back(solid(24, 18, 153)); // down, hover
        auto cursor = std::make_unique<Bitmap>(cursor_size, cursor_size);
        for (int y = 0; y < cursor_size; ++y)
            for (int x = 0; x < cursor_size; ++x)
                cursor->pixels[std::size_t(y * cursor_size + x)] = x <= y ? 250 : 0;
        images.push_back(std::move(cursor));
        std::vector<const Bitmap*> list;
        for (auto& b : images)
            list.push_back(b.get());
        const std::vector<std::uint8_t> spc = sprite_set_bytes(list);
        IMEMFILE spc_stream(spc.data(), std::uint32_t(spc.size()));
        sprites.load(&spc_stream);

        auto glyph = solid(5, 5, ink);
        const std::vector<std::uint8_t> fnt = font_bytes({glyph.get()}, "x", 4);
        IMEMFILE fnt_stream(fnt.data(), std::uint32_t(fnt.size()));
        font = std::make_unique<Font>(fnt_stream);

        menu_picture = std::make_unique<Bitmap>(screen_w, screen_h);
        viewer_picture = std::make_unique<Bitmap>(screen_w, screen_h);
        for (int y = 0; y < screen_h; ++y)
            for (int x = 0; x < screen_w; ++x) {
                menu_picture->pixels[std::size_t(y * screen_w + x)] =
                    std::uint8_t(20 + (3 * x + y) % 11);
                viewer_picture->pixels[std::size_t(y * screen_w + x)] =
                    std::uint8_t(1 + (x + 2 * y) % 7);
            }

        cursor_background = std::make_unique<Bitmap>(cursor_size, cursor_size);
        mouse = std::make_unique<Mouse>(screen_w - cursor_size, screen_h - cursor_size);

        Presentation& p = presentation();
        p.archive = &archive;
        p.menu_picture = menu_picture.get();
        p.viewer_picture = viewer_picture.get();
        p.button_sprites = &sprites;
        p.font = font.get();
        p.screen = screen.get();
        p.cursor_image = sprites.get(10);
        p.mouse = mouse.get();
        p.cursor_background = cursor_background.get();
        use_mask([](int x, int y) { return std::uint8_t(x * 7 + y * 13); });
    }

    ~ShowFixture() override {
        presentation() = Presentation{};
        sprites.destroy_sprites();
    }

    // Builds the show's wipe table from a mask given as a function of (x, y).
    template <class F> void use_mask(F colour_at) {
        std::vector<std::uint8_t> mask(screen_w * screen_h);
        for (int y = 0; y < screen_h; ++y)
            for (int x = 0; x < screen_w; ++x)
                mask[std::size_t(y * screen_w + x)] = colour_at(x, y);
        IMEMFILE stream(mask.data(), std::uint32_t(mask.size()));
        build_wipe_table(&stream);
    }

    Bitmap& sprite(int i) { return *sprites.get(i); }

    // The screen with the cursor drawn at the mouse position.
    Pixels with_cursor(Pixels screen_image) {
        put(screen_image, sprite(10), mouse->x, mouse->y, true);
        return screen_image;
    }

    ScriptedInput input; // first: a fresh machine
    std::unique_ptr<Screen> screen;
    SpriteSet sprites;
    std::unique_ptr<Font> font;
    std::unique_ptr<Bitmap> menu_picture;
    std::unique_ptr<Bitmap> viewer_picture;
    std::unique_ptr<Bitmap> cursor_background;
    std::unique_ptr<Mouse> mouse;
    TextArchive archive;
};
