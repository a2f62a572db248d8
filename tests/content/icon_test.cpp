// The desktop icon the generators draw: the closing logo's ringed globe on a
// clear ground, the same picture at every size.
#include <gtest/gtest.h>

#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Rgba {
    int size = 0;
    std::vector<std::uint8_t> pixels; // four bytes a pixel
    const std::uint8_t* at(int x, int y) const {
        return &pixels[(std::size_t(y) * std::size_t(size) + std::size_t(x)) * 4];
    }
};

// The icon of one size, which must be square and have colour and alpha.
Rgba load_icon(int size) {
    const std::string path =
        std::string(QV_CONTENT_BUILD) + "/quorvane-" + std::to_string(size) + ".png";
    Rgba out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        ADD_FAILURE() << path << ": " << image.message;
        return out;
    }
    EXPECT_TRUE(image.format & PNG_FORMAT_FLAG_ALPHA) << path;
    EXPECT_TRUE(image.format & PNG_FORMAT_FLAG_COLOR) << path;
    EXPECT_EQ(image.width, png_uint_32(size)) << path;
    EXPECT_EQ(image.height, png_uint_32(size)) << path;
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (image.width != png_uint_32(size) || image.height != png_uint_32(size) ||
        !png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return out;
    }
    out.size = size;
    out.pixels = std::move(pixels);
    return out;
}

TEST(Icon, IsTheRingedGlobeOnAClearGroundAtEverySize) {
    for (int size : {32, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const Rgba icon = load_icon(size);
        ASSERT_EQ(icon.size, size);
        // Clear corners; an opaque blue globe in the middle.
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(icon.at(c % 2 ? size - 1 : 0, c / 2 ? size - 1 : 0)[3], 0);
        const std::uint8_t* middle = icon.at(size / 2, size / 2);
        EXPECT_EQ(middle[3], 255);
        EXPECT_GT(middle[2], middle[0] + 40);
        // The golden ring, clear of the globe on the left, and its far tip on
        // the right.
        int gold_left = 0, gold_right = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const std::uint8_t* p = icon.at(x, y);
                if (p[3] == 255 && p[0] > p[2] + 60 && p[1] > p[2]) {
                    if (x < size / 5) ++gold_left;
                    if (x > size * 4 / 5) ++gold_right;
                }
            }
        EXPECT_GT(gold_left, 0);
        EXPECT_GT(gold_right, 0);
    }
}

// Each size is drawn on its own, not scaled from another; averaged down, the
// largest matches the smallest.
TEST(Icon, TheSizesAreOnePicture) {
    const Rgba big = load_icon(256), small = load_icon(32);
    ASSERT_EQ(big.size, 256);
    ASSERT_EQ(small.size, 32);
    double total = 0;
    int worst = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Alpha-weighted colour and mean alpha of the 8x8 block.
            double sum[4] = {0, 0, 0, 0};
            for (int j = 0; j < 8; ++j)
                for (int i = 0; i < 8; ++i) {
                    const std::uint8_t* p = big.at(x * 8 + i, y * 8 + j);
                    for (int c = 0; c < 3; ++c)
                        sum[c] += p[c] * double(p[3]);
                    sum[3] += p[3];
                }
            const std::uint8_t* s = small.at(x, y);
            for (int c = 0; c < 4; ++c) {
                const double want = c == 3 ? sum[3] / 64 : sum[c] / 64 / 255;
                const double got = c == 3 ? s[3] : s[c] * double(s[3]) / 255;
                const int diff = int(std::lround(std::fabs(want - got)));
                total += diff;
                worst = std::max(worst, diff);
            }
        }
    EXPECT_LT(total / (32 * 32 * 4), 1.0); // measured 0.12
    EXPECT_LT(worst, 24);                  // measured 8
}

} // namespace
