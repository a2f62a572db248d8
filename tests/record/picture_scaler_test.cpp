/*
 * Checks the recording's picture scaling. source_coordinate picks the source pixel for each output
 * pixel along one axis. dac_to_yuv turns 6-bit DAC levels into BT.601 studio-range Y, U and V.
 * PictureScaler::convert builds a full-size Y plane and half-size U and V planes from an indexed
 * picture and its DAC table. The scaler test recomputes every output sample with the first two
 * helpers, so it checks convert's sampling and averaging against them.
 */
#include "platform/sinks/record/picture_scaler.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::record::dac_to_yuv;
using platform::record::source_coordinate;

// A source length and the output length it is stretched to.
struct Scale {
    int src, out;
};

class SourceCoordinate : public testing::TestWithParam<Scale> {};

// Every source pixel is shown, in order, as a run of whole output pixels whose
// lengths differ by at most one: sharp pixels, evenly spread.
TEST_P(SourceCoordinate, ShowsEverySourcePixelAsAnEvenRun) {
    // Counts how many outputs land on each source pixel, while checking that the walk never goes
    // back, never jumps by two and stays below src.
    const Scale s = GetParam();
    std::vector<int> run(std::size_t(s.src), 0);
    int prev = 0;
    for (int o = 0; o < s.out; ++o) {
        const int c = source_coordinate(o, s.out, s.src);
        ASSERT_GE(c, prev);
        ASSERT_LE(c, prev + 1) << "output " << o << " skips a source pixel";
        ASSERT_LT(c, s.src);
        ++run[std::size_t(c)];
        prev = c;
    }
    EXPECT_EQ(source_coordinate(0, s.out, s.src), 0);
    EXPECT_EQ(source_coordinate(s.out - 1, s.out, s.src), s.src - 1);
    // For 320 to 1440 the ideal run is 4.5, so every run must be 4 or 5; for 200 to 1080 it is
    // 5.4, so 5 or 6; for equal sizes every run must be exactly 1.
    const int lo = s.out / s.src;
    for (int n : run) {
        EXPECT_GE(n, lo);
        EXPECT_LE(n, lo + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SourceCoordinate,
                         testing::Values(Scale{320, 1440}, Scale{200, 1080}, Scale{640, 1440},
                                         Scale{480, 1080}, Scale{320, 320}, Scale{200, 600},
                                         Scale{640, 1920}));

TEST(DacToYuv, GivesTheStudioRangeColoursOfBt601) {
    struct Case {
        std::uint8_t r, g, b, y, u, v;
    };
    // Black and white reach the studio limits 16 and 235 with neutral chroma 128, and pure
    // primaries push U or V to 240. Level 32 of 63 is grey at luma 128, and 255 shows the level is
    // cut to its low six bits before conversion.
    const Case cases[] = {
        {0, 0, 0, 16, 128, 128},        {63, 63, 63, 235, 128, 128}, {63, 0, 0, 81, 90, 240},
        {0, 63, 0, 145, 54, 34},        {0, 0, 63, 41, 240, 110},    {32, 32, 32, 128, 128, 128},
        {255, 255, 255, 235, 128, 128}, // only the six low bits reach the DAC
    };
    for (const Case& c : cases) {
        const auto got = dac_to_yuv(c.r, c.g, c.b);
        EXPECT_EQ(got.y, c.y) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(got.u, c.u) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(got.v, c.v) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
}

TEST(PictureScaler, ScalesIndicesAndAveragesChromaOverTwoByTwo) {
    // A 4x2 picture: left half red, right half blue, with one green pixel.
    const std::vector<std::uint8_t> pixels = {1, 1, 2, 2, 1, 3, 2, 2};
    std::vector<std::uint8_t> dac(768, 0);
    dac[3 * 1] = 63;     // red
    dac[3 * 2 + 2] = 63; // blue
    dac[3 * 3 + 1] = 63; // green
    // At 18x10 from 4x2, each source column is 4.5 outputs wide, so some 2x2 chroma blocks
    // straddle the red-blue edge or the green pixel and average mixed colours.
    const int w = 18, h = 10;
    std::vector<std::uint8_t> y(std::size_t(w * h)), u(std::size_t(w * h / 4)),
        v(std::size_t(w * h / 4));
    platform::record::PictureScaler scaler(w, h);
    // Planes pairs each plane's pointer with its row stride: 18 for Y, and 9 for the half-width U
    // and V rows.
    scaler.convert(pixels.data(), 4, 2, dac.data(),
                   platform::record::Planes{y.data(), w, u.data(), w / 2, v.data(), w / 2});
    for (int oy = 0; oy < h; ++oy)
        for (int ox = 0; ox < w; ++ox) {
            // Each luma sample must equal the Y of the source pixel chosen on each axis on its
            // own, with no filtering between neighbours.
            const int idx =
                pixels[std::size_t(source_coordinate(oy, h, 2) * 4 + source_coordinate(ox, w, 4))];
            EXPECT_EQ(y[std::size_t(oy * w + ox)],
                      dac_to_yuv(dac[std::size_t(3 * idx)], dac[std::size_t(3 * idx + 1)],
                                 dac[std::size_t(3 * idx + 2)])
                          .y)
                << ox << "," << oy;
        }
    for (int cy = 0; cy < h / 2; ++cy)
        for (int cx = 0; cx < w / 2; ++cx) {
            int su = 0, sv = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const int idx = pixels[std::size_t(source_coordinate(2 * cy + dy, h, 2) * 4 +
                                                       source_coordinate(2 * cx + dx, w, 4))];
                    const auto c =
                        dac_to_yuv(dac[std::size_t(3 * idx)], dac[std::size_t(3 * idx + 1)],
                                   dac[std::size_t(3 * idx + 2)]);
                    su += c.u;
                    sv += c.v;
                }
            // Each chroma sample is the mean of the four U or V values under its 2x2 block,
            // rounded to nearest by adding 2 before dividing: a sum of 510 gives 512 / 4 = 128.
            EXPECT_EQ(u[std::size_t(cy * w / 2 + cx)], (su + 2) / 4) << cx << "," << cy;
            EXPECT_EQ(v[std::size_t(cy * w / 2 + cx)], (sv + 2) / 4) << cx << "," << cy;
        }
}

} // namespace
