/*
 * Tests the paletted PNG helpers. write_indexed_png stores an IndexedPng, which holds a width, a
 * height, one palette index per pixel and a palette of byte values. read_indexed_png loads one
 * back. Both report failure by returning false and filling the error string.
 */
#include "platform/files/png_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace {

TEST(PngFile, IndexedPictureRoundTripsExactly) {
    qvtest::TempDir dir;
    platform::IndexedPng out;
    out.width = 5;
    out.height = 3;
    // 15 pixels fill the 5×3 picture, and i % 4 cycles through indices 0 to 3, so each of the four
    // palette entries is used.
    for (int i = 0; i < 15; ++i)
        out.pixels.push_back(std::uint8_t(i % 4));
    out.palette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 1, 2, 3};
    std::string error;
    const std::string path = dir.file("p.png");
    ASSERT_TRUE(platform::write_indexed_png(path, out, error)) << error;
    platform::IndexedPng in;
    ASSERT_TRUE(platform::read_indexed_png(path, in, error)) << error;
    EXPECT_EQ(in.width, 5);
    EXPECT_EQ(in.height, 3);
    EXPECT_EQ(in.pixels, out.pixels);
    EXPECT_EQ(in.palette, out.palette);
}

TEST(PngFile, RefusesWhatIsNotAnIndexedPng) {
    qvtest::TempDir dir;
    std::string error;
    platform::IndexedPng in;
    EXPECT_FALSE(platform::read_indexed_png(dir.file("missing.png"), in, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;

    const std::string junk = dir.file("junk.png");
    std::ofstream(junk) << "not a picture at all";
    EXPECT_FALSE(platform::read_indexed_png(junk, in, error));
    EXPECT_NE(error.find("not a readable PNG"), std::string::npos) << error;

    // Three pixels cannot fill a 2×2 picture, so the write is refused. Once the fourth pixel is
    // added the sizes agree, so the refusal that follows comes only from the missing directory, as
    // "cannot create" shows.
    platform::IndexedPng bad;
    bad.width = 2;
    bad.height = 2;
    bad.pixels = {0, 0, 0};
    bad.palette = {0, 0, 0};
    EXPECT_FALSE(platform::write_indexed_png(dir.file("bad.png"), bad, error));
    bad.pixels.push_back(0);
    EXPECT_FALSE(platform::write_indexed_png(dir.file("no/such/dir/p.png"), bad, error));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
}

} // namespace
