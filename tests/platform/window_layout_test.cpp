/*
 * Checks the window layout helpers and the frame converter: fitting the largest centred 4:3
 * picture into a window, mapping window points to mode pixels with clamping, the half-open inside
 * test, and turning 6-bit DAC levels into 32-bit pixels. The fit and pointer cases are
 * parameterised tables. ModePointerTest goes through the VGA mode state, so each of its cases
 * resets the machine and sets a mode itself, while the other tests need no machine state.
 */
#include "platform/services/window_layout.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/machine/vga.h"
#include "platform/services/frame_convert.h"

using namespace platform;

namespace {

// One window size and the rectangle fit_four_by_three must return for it.
struct FitCase {
    int w, h;
    ViewRect expected;
};

class FitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitTest, LargestCentredFourByThree) {
    const ViewRect r = fit_four_by_three(GetParam().w, GetParam().h);
    EXPECT_EQ(r.x, GetParam().expected.x);
    EXPECT_EQ(r.y, GetParam().expected.y);
    EXPECT_EQ(r.w, GetParam().expected.w);
    EXPECT_EQ(r.h, GetParam().expected.h);
}

// For 1920x1080 the picture is 1440x1080, centred at (1920 - 1440) / 2 = 240; for 800x1000 it is
// 800x600 at y = 200. A 641-wide window leaves its spare column with no offset, since 1 / 2 = 0,
// and a zero width gives an empty rectangle at the origin.
INSTANTIATE_TEST_SUITE_P(Windows, FitTest,
                         ::testing::Values(FitCase{960, 720, {0, 0, 960, 720}},
                                           FitCase{1920, 1080, {240, 0, 1440, 1080}},
                                           FitCase{800, 1000, {0, 200, 800, 600}},
                                           FitCase{641, 480, {0, 0, 640, 480}},
                                           FitCase{0, 480, {0, 0, 0, 0}}));

// A window point (wx, wy), the mode's width and height in pixels, and the pixel that point must
// map to.
struct PointCase {
    int wx, wy, width, height, x, y;
};

class PointerTest : public ::testing::TestWithParam<PointCase> {};

// A 1920x1080 window: the picture is 1440x1080 from x = 240.
TEST_P(PointerTest, MapsAndClamps) {
    const ViewRect r = fit_four_by_three(1920, 1080);
    const PointCase& c = GetParam();
    int x = -1, y = -1;
    window_to_pixel(r, c.wx, c.wy, c.width, c.height, x, y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
}

// In this window each 320x200 pixel spans 4.5 x 5.4 window pixels, so wx 244 (240 + 4) is still
// column 0 and 245 starts column 1 (5 x 320 / 1440 is about 1.1); rows split the same way between
// wy 5 and 6. Points outside the picture clamp to the nearest edge pixel rather than being
// rejected.
INSTANTIATE_TEST_SUITE_P(
    Points, PointerTest,
    ::testing::Values(PointCase{240, 0, 320, 200, 0, 0},         // top-left pixel
                      PointCase{244, 5, 320, 200, 0, 0},         // still inside it
                      PointCase{245, 6, 320, 200, 1, 1},         // the next one
                      PointCase{1679, 1079, 320, 200, 319, 199}, // bottom-right
                      PointCase{960, 540, 320, 200, 160, 100},   // centre
                      PointCase{960, 540, 640, 480, 320, 240},   // centre in mode 12h
                      PointCase{100, -50, 320, 200, 0, 0},       // left border, above
                      PointCase{1900, 2000, 640, 480, 639, 479}, // right border, below
                      PointCase{239, 540, 320, 200, 0, 100}));   // one left of the picture

// The same window point in each mode's own world: the middle of a 640x480
// view, and its far corner clamped to the last pixel.
struct ModeCase {
    std::uint8_t mode;
    int middle_x, middle_y, last_x, last_y;
};

class ModePointerTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ModePointerTest, MapsIntoTheCurrentModesWorld) {
    // Resetting before setting the mode keeps the mode from an earlier case from carrying over.
    reset_vga();
    bios_set_mode(GetParam().mode);
    const ViewRect r{0, 0, 640, 480};
    int x = -1, y = -1;
    window_to_mode_pixel(r, 320, 240, x, y);
    EXPECT_EQ(x, GetParam().middle_x);
    EXPECT_EQ(y, GetParam().middle_y);
    window_to_mode_pixel(r, 5000, 5000, x, y);
    EXPECT_EQ(x, GetParam().last_x);
    EXPECT_EQ(y, GetParam().last_y);
}

// A 640x480 view at the origin: its middle lands on the middle of each mode's grid (320x200,
// 640x480, and 640x200 for text mode), and a far-off point clamps to that grid's last pixel.
INSTANTIATE_TEST_SUITE_P(Modes, ModePointerTest,
                         ::testing::Values(ModeCase{mode_linear256, 160, 100, 319, 199},
                                           ModeCase{mode_planar16, 320, 240, 639, 479},
                                           ModeCase{mode_text, 320, 100, 639, 199}));

// For {10, 20, 30, 40} the inside points run over x 10 to 39 and y 20 to 59; the right edge 40,
// the bottom edge 60 and x 9 fall outside.
TEST(WindowLayoutTest, InsideIsHalfOpen) {
    const ViewRect r{10, 20, 30, 40};
    EXPECT_TRUE(inside(r, 10, 20));
    EXPECT_TRUE(inside(r, 39, 59));
    EXPECT_FALSE(inside(r, 40, 30));
    EXPECT_FALSE(inside(r, 15, 60));
    EXPECT_FALSE(inside(r, 9, 30));
}

// The default lookup packs each colour as 0xAARRGGBB with alpha FF. The expected bytes match level
// x 255 / 63 rounded to nearest: 63 gives 255, 32 gives 129.5, rounded to 130, and 1 gives 4.05,
// rounded to 4. Index 1 appears twice, so the output must be looked up pixel by pixel.
TEST(FrameConvertTest, DacLevelsBecomeEightBitPixels) {
    std::uint8_t dac[768] = {};
    dac[1 * 3 + 0] = 63; // colour 1: red at full
    dac[2 * 3 + 1] = 32; // colour 2: green at 32 -> 130
    dac[3 * 3 + 2] = 1;  // colour 3: blue at 1 -> 4
    dac[255 * 3 + 0] = dac[255 * 3 + 1] = dac[255 * 3 + 2] = 63;
    std::uint32_t lookup[256];
    build_colour_lookup(dac, lookup);
    const std::uint8_t indices[] = {0, 1, 2, 3, 255, 1};
    std::uint32_t out[6] = {};
    convert_frame(indices, 6, lookup, out);
    EXPECT_EQ(out[0], 0xFF000000u);
    EXPECT_EQ(out[1], 0xFFFF0000u);
    EXPECT_EQ(out[2], 0xFF008200u);
    EXPECT_EQ(out[3], 0xFF000004u);
    EXPECT_EQ(out[4], 0xFFFFFFFFu);
    EXPECT_EQ(out[5], 0xFFFF0000u);
}

// With PixelLayout::rgba_bytes, each 32-bit word, read back as memory bytes, holds red, green,
// blue, then alpha 255; colour 0 gives opaque black.
TEST(FrameConvertTest, CanvasPixelsAreRedGreenBlueAlphaBytes) {
    std::uint8_t dac[768] = {};
    dac[7 * 3 + 0] = 63; // red 255
    dac[7 * 3 + 1] = 32; // green 130
    dac[7 * 3 + 2] = 1;  // blue 4
    std::uint32_t lookup[256];
    build_colour_lookup(dac, lookup, PixelLayout::rgba_bytes);
    const std::uint8_t indices[] = {7, 0};
    std::uint32_t out[2] = {};
    convert_frame(indices, 2, lookup, out);
    std::uint8_t bytes[8];
    std::memcpy(bytes, out, sizeof bytes);
    const std::uint8_t expected[8] = {255, 130, 4, 255, 0, 0, 0, 255};
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof bytes), 0);
}

} // namespace
