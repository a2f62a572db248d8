/*
 * Checks CaptureSink, which turns the frames it is handed into numbered PNG files, plus one
 * frames.tsv row each, inside a folder that open creates. A frame only points into pixel and 6-bit
 * DAC palette buffers that Picture owns. A frame equal to the last one written, in both pixels and
 * palette, is skipped, and close finishes the folder.
 */
#include "platform/sinks/capture_sink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/files/png_file.h"
#include "platform/machine/vga.h"
#include "tests/support/temp_dir.h"

using namespace platform;

namespace {

struct Picture {
    std::vector<std::uint8_t> pixels, dac;
    // The Frame borrows Picture's buffers, so the Picture must outlive the frame call.
    Frame frame(std::int64_t number, Ticks time, std::uint8_t mode, int w, int h) const {
        Frame f;
        f.number = number;
        f.time = time;
        f.mode = mode;
        f.width = w;
        f.height = h;
        f.pixels = pixels.data();
        f.dac = dac.data();
        return f;
    }
};

TEST(CaptureSinkTest, WritesOnlyFramesThatDifferFromTheLastWritten) {
    qvtest::TempDir dir;
    const std::string out = dir.file("a/b");
    CaptureSink sink;
    std::string error;
    // open makes the nested a/b folder itself.
    ASSERT_TRUE(sink.open(out, error)) << error;

    Picture small{std::vector<std::uint8_t>(320 * 200, 7), std::vector<std::uint8_t>(768, 0)};
    small.dac[7 * 3] = 63;
    // Five ticks past 13 ms still lands on 13 in the time_ms column.
    sink.frame(small.frame(1, ms_to_ticks(13) + 5, mode_linear256, 320, 200));
    sink.frame(small.frame(2, ms_to_ticks(27), mode_linear256, 320, 200)); // same: skipped
    small.dac[7 * 3 + 2] = 1;                                              // palette only
    sink.frame(small.frame(3, ms_to_ticks(41), mode_linear256, 320, 200));
    small.pixels[64000 - 1] = 8; // one pixel
    sink.frame(small.frame(4, ms_to_ticks(55), mode_linear256, 320, 200));
    Picture large{std::vector<std::uint8_t>(640 * 480, 7), small.dac};
    // The new size and mode alone make this frame differ; planar16 is listed as 12h, while
    // linear256 is listed as 13h.
    sink.frame(large.frame(1234567, ms_to_ticks(20000), mode_planar16, 640, 480));
    ASSERT_TRUE(sink.close(error)) << error;
    EXPECT_EQ(sink.frames_written(), 4);

    EXPECT_EQ(qvtest::read_bytes(out + "/frames.tsv"),
              qvtest::read_bytes(dir.write("expected", "frame\ttime_ms\tmode\torder\trow\n"
                                                       "1\t13\t13h\t-1\t-1\n"
                                                       "3\t41\t13h\t-1\t-1\n"
                                                       "4\t55\t13h\t-1\t-1\n"
                                                       "1234567\t20000\t12h\t-1\t-1\n")));
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(out))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // Names are padded to six digits, and 1234567 keeps all seven.
    EXPECT_EQ(names, (std::vector<std::string>{"000001.png", "000003.png", "000004.png",
                                               "1234567.png", "frames.tsv"}));

    IndexedPng png;
    ASSERT_TRUE(read_indexed_png(out + "/000003.png", png, error)) << error;
    EXPECT_EQ(png.width, 320);
    ASSERT_EQ(png.palette.size(), 768u);
    // DAC value 63 is stored as 255 and 1 as 4 in the PNG palette.
    EXPECT_EQ(png.palette[7 * 3 + 0], 255);
    EXPECT_EQ(png.palette[7 * 3 + 2], 4);
    // The last pixel still reads 7, because frame 3 was written before that pixel changed.
    EXPECT_EQ(png.pixels[64000 - 1], 7);
    ASSERT_TRUE(read_indexed_png(out + "/1234567.png", png, error)) << error;
    EXPECT_EQ(png.width, 640);
    EXPECT_EQ(png.height, 480);
}

TEST(CaptureSinkTest, FolderThatCannotBeMadeIsRefused) {
    CaptureSink sink;
    std::string error;
    // Not even root makes folders in /proc.
    EXPECT_FALSE(sink.open("/proc/qv-capture/frames", error));
    // The message starts with the option and the folder, and the system's reason follows.
    EXPECT_EQ(error.rfind("--capture: cannot create the folder /proc/qv-capture/frames: ", 0), 0u)
        << error;
}

} // namespace
