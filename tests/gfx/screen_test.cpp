/*
 * Checks Screen against the display memory and VGA that FreshMachine resets. It covers the video
 * mode set on construction and restored on destruction, and copying bitmaps to and from display
 * memory with and without transparency. It also checks clipping at the screen and display-window
 * edges, rejecting bitmaps of other kinds, and when wait_retrace returns relative to the retrace
 * timing. display copies the whole window, so writes beyond the 64000 visible bytes would show
 * too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "fresh_machine.h"
#include "gfx/bitmap.h"
#include "gfx/screen.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using ScreenTest = FreshMachine;

Bytes display() {
    const std::uint8_t* m = platform::display_memory();
    return Bytes(m, m + platform::display_window_size);
}

Bitmap make(std::uint16_t w, std::uint16_t h, const std::function<int(int, int)>& f) {
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.pixels[std::size_t(y * w + x)] = std::uint8_t(f(x, y));
    return b;
}

void fill_display(const std::function<int(int)>& f) {
    std::uint8_t* m = platform::display_memory();
    for (std::uint32_t i = 0; i < platform::display_window_size; ++i)
        m[i] = std::uint8_t(f(int(i)));
}

} // namespace

TEST_F(ScreenTest, ConstructionSetsMode13hAndDestructionTextMode) {
    {
        Screen screen(320, 200);
        EXPECT_EQ(platform::bios_current_mode(), platform::mode_linear256);
        EXPECT_EQ(screen.kind, Indexed8);
        EXPECT_EQ(screen.width, 320);
        EXPECT_EQ(screen.height, 200);
        EXPECT_EQ(screen.base, platform::display_memory());
    }
    EXPECT_EQ(platform::bios_current_mode(), platform::mode_text);
}

TEST_F(ScreenTest, FullPictureReplacesEveryDisplayByteAndGrabsBackIdentical) {
    Screen screen(320, 200);
    // The pattern (x×7 + y×13) mod 256 gives neighbouring bytes different values, so a shifted or
    // transposed copy would not match.
    const Bitmap picture = make(320, 200, [](int x, int y) { return (x * 7 + y * 13) % 256; });
    picture.draw_on(screen, 0, 0);
    const Bytes shown = display();
    EXPECT_EQ(Bytes(shown.begin(), shown.begin() + 64000),
              Bytes(picture.pixels.get(), picture.pixels.get() + 64000));

    Bitmap grabbed(320, 200);
    grabbed.grab_from(screen, 0, 0);
    EXPECT_EQ(Bytes(grabbed.pixels.get(), grabbed.pixels.get() + 64000),
              Bytes(picture.pixels.get(), picture.pixels.get() + 64000));
}

TEST_F(ScreenTest, CornerSpriteCoversTheBottomRightExactly) {
    Screen screen(320, 200);
    // 304 + 16 and 184 + 16 reach exactly 320 and 200; everything else keeps the zero a fresh
    // machine starts with.
    make(16, 16, [](int, int) { return 0xEE; }).draw_on(screen, 304, 184);
    const Bytes shown = display();
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(shown[std::size_t(y * 320 + x)], (x >= 304 && y >= 184) ? 0xEE : 0)
                << x << "," << y;
}

TEST_F(ScreenTest, TransparentDrawLeavesZeroPixelsAsTheyWere) {
    Screen screen(320, 200);
    // Levels 1-251 leave no zero on the display, so any pixel a transparent draw wrongly copied
    // would show.
    fill_display([](int i) { return i % 251 + 1; });
    const Bytes before = display();
    make(40, 30, [](int, int) { return 0; }).draw_transparent_on(screen, 10, 20);
    EXPECT_EQ(display(), before);

    make(2, 2, [](int x, int y) { return x == y ? 0 : 9; }).draw_transparent_on(screen, 1, 1);
    Bytes expected = before;
    // Only the off-diagonal pixels, (2, 1) and (1, 2) on screen, are non-zero and get drawn.
    expected[1 * 320 + 2] = 9;
    expected[2 * 320 + 1] = 9;
    EXPECT_EQ(display(), expected);
}

TEST_F(ScreenTest, BitmapOfAnotherKindIsNeitherDrawnNorGrabbed) {
    using Op = std::function<void(Screen&, Bitmap&)>;
    const std::pair<const char*, Op> ops[] = {
        {"draw", [](Screen& s, Bitmap& b) { s.draw(b, 5, 5); }},
        {"draw_transparent", [](Screen& s, Bitmap& b) { s.draw_transparent(b, 5, 5); }},
        {"grab", [](Screen& s, Bitmap& b) { s.grab(b, 5, 5); }},
    };
    Screen screen(320, 200);
    for (const auto& [name, op] : ops) {
        // Kinds 1 and 255 differ from Indexed8: nothing may be drawn, and a grab must leave the
        // bitmap's 200s.
        for (std::uint8_t kind : {1, 255}) {
            fill_display([](int i) { return i % 7; });
            const Bytes before = display();
            Bitmap b = make(8, 8, [](int, int) { return 200; });
            b.kind = kind;
            op(screen, b);
            EXPECT_EQ(display(), before) << name << " kind " << int(kind);
            EXPECT_EQ(Bytes(b.pixels.get(), b.pixels.get() + 64), Bytes(64, 200))
                << name << " kind " << int(kind);
        }
    }
}

TEST_F(ScreenTest, DrawingAndGrabbingKeepInsideTheScreen) {
    struct Place {
        int x, y;
    };
    Screen screen(320, 200);
    const Bitmap sprite = make(16, 12, [](int x, int y) { return 1 + y * 16 + x; });
    // The places run off the right edge, the bottom edge or both, start just past either edge, or
    // sit at 65535 in both. Nothing beyond the 320×200 picture may be written, including window
    // bytes past 64000.
    for (const Place p : {Place{310, 5}, Place{5, 195}, Place{315, 190}, Place{320, 0},
                          Place{0, 200}, Place{65535, 65535}}) {
        for (bool transparent : {false, true}) {
            fill_display([](int) { return 0; });
            if (transparent)
                sprite.draw_transparent_on(screen, std::uint16_t(p.x), std::uint16_t(p.y));
            else
                sprite.draw_on(screen, std::uint16_t(p.x), std::uint16_t(p.y));
            const Bytes shown = display();
            for (std::uint32_t i = 0; i < platform::display_window_size; ++i) {
                const int x = int(i % 320), y = int(i / 320);
                const bool covered =
                    i < 64000 && x >= p.x && x < p.x + 16 && y >= p.y && y < p.y + 12;
                ASSERT_EQ(shown[i], covered ? 1 + (y - p.y) * 16 + (x - p.x) : 0)
                    << "byte " << i << " drawing at " << p.x << "," << p.y;
            }
        }

        // Grabbing: pixels whose screen position lies outside stay as they were.
        fill_display([](int i) { return i % 200 + 1; });
        // 0xFF marks bitmap pixels a grab must leave alone; the display holds only 1-200, so a
        // grabbed pixel is never 0xFF.
        Bitmap grabbed = make(16, 12, [](int, int) { return 0xFF; });
        grabbed.grab_from(screen, std::uint16_t(p.x), std::uint16_t(p.y));
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) {
                const int sx = p.x + x, sy = p.y + y;
                const int expected =
                    (sx < 320 && sy < 200) ? platform::display_memory()[sy * 320 + sx] : 0xFF;
                ASSERT_EQ(grabbed.pixels[std::size_t(y * 16 + x)], expected)
                    << "grab at " << p.x << "," << p.y;
            }
    }
}

TEST_F(ScreenTest, ATallerScreenStillStaysInsideTheDisplayWindow) {
    Screen screen(320, 400);
    fill_display([](int) { return 0; });
    make(320, 400, [](int, int) { return 3; }).draw_on(screen, 0, 0);
    const Bytes shown = display();
    // A 400-row screen is written only in whole rows inside the window: 204 × 320 = 65280 bytes of
    // level 3.
    const std::size_t rows = platform::display_window_size / 320; // 204 rows fit
    EXPECT_EQ(std::count(shown.begin(), shown.end(), 3), std::ptrdiff_t(rows * 320));
}

TEST_F(ScreenTest, WaitRetraceReturnsAtTheEndOfTheRetraceInProgressOrTheNext) {
    Screen screen(320, 200);
    const platform::RetraceTiming t = platform::retrace_timing();

    // Not in a retrace: at the end of the next one.
    screen.wait_retrace();
    // From time 0, outside a retrace, the wait runs through the next retrace and returns at its
    // end.
    EXPECT_EQ(platform::frames_ended(), 1);
    EXPECT_EQ(platform::now(), t.pulse_end);
    EXPECT_FALSE(in_retrace());

    // Right after one ended: a whole frame later.
    screen.wait_retrace();
    EXPECT_EQ(platform::frames_ended(), 2);
    // Just after a retrace ended, the next end is a whole frame away.
    EXPECT_EQ(platform::now(), t.pulse_end + t.frame);

    // During one: at its end, without waiting for another.
    while (!in_retrace())
        platform::idle();
    const platform::Ticks began = platform::now();
    screen.wait_retrace();
    EXPECT_EQ(platform::frames_ended(), 3);
    // Started inside a retrace, the wait lasts only the rest of it: pulse_end − pulse_start from
    // its beginning.
    EXPECT_EQ(platform::now() - began, t.pulse_end - t.pulse_start);
}
