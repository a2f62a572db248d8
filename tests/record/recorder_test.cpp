/*
 * Tests the recorder end to end and checks its refusals and its size parser. `feed` drives a
 * synthetic show through the three calls the recorder needs, in order: `open`, then `sample_sink`
 * and `frame` once per frame, then `finish`. The show is palette pictures plus stereo sound that
 * is silent and then beeps. The written file is probed for its streams, size, aspect, rates,
 * durations and frame times. Decoded pictures are compared with their source after
 * nearest-neighbour scaling. Other tests check the exact messages for bad paths, odd sizes and a
 * full disk, the one-line summary printed by `finish`, and `parse_record_size`.
 */
#include "platform/sinks/record/recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "platform/machine/vga.h"
#include "platform/sinks/record/picture_scaler.h"
#include "tests/support/media_probe.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::Frame;
using platform::Recorder;
using platform::RecordProgress;
using platform::RecordSize;
using platform::Ticks;
using qvtest::number;

// Sample rate passed to `open` and expected back in the file. `feed` converts tick times to sample
// counts with it and `platform::dot_clock_hz`.
constexpr int rate = 48000;
// Ticks per frame for each mode. `feed` and the test pick `period_12h` for mode 0x12 and
// `period_13h` for any other mode.
constexpr Ticks period_13h = 800 * 449;
constexpr Ticks period_12h = 800 * 525;

// Eight colours far apart from one another.
std::vector<std::uint8_t> test_dac() {
    // 256 entries of three components. Only the first eight are set: bits 0, 1 and 2 of the index
    // turn red, green and blue full on, so index 5 gives 63,0,63.
    std::vector<std::uint8_t> dac(768, 0);
    for (int i = 0; i < 8; ++i) {
        dac[std::size_t(3 * i)] = (i & 1) ? 63 : 0;
        dac[std::size_t(3 * i + 1)] = (i & 2) ? 63 : 0;
        dac[std::size_t(3 * i + 2)] = (i & 4) ? 63 : 0;
    }
    return dac;
}

// Picture `k`: a grid of blocks whose colours shift with k, so that every
// picture differs from the one before and tells which one it is.
std::vector<std::uint8_t> test_picture(int w, int h, int k) {
    std::vector<std::uint8_t> px(std::size_t(w * h));
    // 16 blocks across and 10 down, so 320x200 gives blocks of 20x20 pixels and 640x480 gives
    // blocks of 40x48.
    const int bw = w / 16, bh = h / 10;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[std::size_t(y * w + x)] = std::uint8_t((x / bw + 3 * (y / bh) + k) % 8);
    return px;
}

struct Show {
    int pictures; // frames that differ, one per retrace
    int still;    // then frames that repeat the last picture
    std::uint8_t mode;
};

// Feeds `show` frame by frame with its sound: silence, and a loud square wave
// from the retrace that ends picture `beep_at` on.  Returns the end time.
Ticks feed(Recorder& rec, const Show& show, int beep_at) {
    // Mode 0x12 is drawn at 640x480; every other mode at 320x200.
    const int w = show.mode == 0x12 ? 640 : 320, h = show.mode == 0x12 ? 480 : 200;
    const Ticks period = show.mode == 0x12 ? period_12h : period_13h;
    const auto dac = test_dac();
    // Count of stereo sample frames handed over so far. It carries across frames so that each
    // frame's buffer starts where the last one stopped.
    std::int64_t samples = 0;
    const Ticks beep = period * beep_at;
    std::vector<std::uint8_t> px;
    for (int n = 1; n <= show.pictures + show.still; ++n) {
        const Ticks t = period * n;
        // The sound kit renders up to each frame's time.
        const std::int64_t upto = t * rate / platform::dot_clock_hz;
        std::vector<std::int16_t> buf;
        for (; samples < upto; ++samples) {
            // Cross-multiplying avoids a division: the beep is on from the first sample whose time
            // is at or after the beep tick.
            const bool on = samples * platform::dot_clock_hz >= beep * rate;
            // The sign flips every 24 samples, a 48-sample period, which at 48000 Hz is a 1000 Hz
            // square of amplitude 12000.
            const std::int16_t v = on ? std::int16_t((samples / 24) % 2 ? 12000 : -12000) : 0;
            buf.push_back(v);
            // Pushed twice: the same value for left and right.
            buf.push_back(v);
        }
        // Sound reaches the recorder before the picture of the same time. The count passed is in
        // stereo frames, half the buffer length.
        Recorder::sample_sink(buf.data(), buf.size() / 2, &rec);
        // Past the last changing picture, `px` keeps the final one, so each still frame shows it
        // again.
        if (n <= show.pictures) px = test_picture(w, h, n);
        Frame f;
        f.number = n;
        f.time = t;
        f.mode = show.mode;
        f.width = w;
        f.height = h;
        // Points into `px`, which stays untouched until `rec.frame` returns.
        f.pixels = px.data();
        f.dac = dac.data();
        rec.frame(f);
    }
    // The time of the last frame fed, used as the show's end for `finish`.
    return period * (show.pictures + show.still);
}

// How many output pixels, away from block edges, show a colour more than
// `tolerance` off the source picture `k` after nearest-neighbour scaling.
int wrong_pixels(const std::vector<std::uint8_t>& rgb, int ow, int oh, int sw, int sh, int k,
                 int tolerance) {
    const auto src = test_picture(sw, sh, k);
    const auto dac = test_dac();
    const int bw = sw / 16, bh = sh / 10;
    int wrong = 0;
    for (int y = 0; y < oh; ++y) {
        // Maps output row y to its source row; this test uses the same mapping for columns.
        const int sy = platform::record::source_coordinate(y, oh, sh);
        for (int x = 0; x < ow; ++x) {
            const int sx = platform::record::source_coordinate(x, ow, sw);
            // Lossy coding blurs block edges: judge only pixels whose
            // neighbours four away show the same source colour.
            bool inner = true;
            // A pixel counts only if the pixel four to the left and right lies in the same block
            // column, and the pixel four up and down in the same block row. Neighbours are clamped
            // at the picture's edges.
            for (int d : {-4, 4}) {
                const int nx = std::clamp(x + d, 0, ow - 1), ny = std::clamp(y + d, 0, oh - 1);
                if (platform::record::source_coordinate(nx, ow, sw) / bw != sx / bw ||
                    platform::record::source_coordinate(ny, oh, sh) / bh != sy / bh)
                    inner = false;
            }
            if (!inner) continue;
            const int idx = src[std::size_t(sy * sw + sx)];
            for (int c = 0; c < 3; ++c) {
                // Expected 8-bit value of this channel, from the test palette through
                // `dac_to_8bit`.
                const int want = platform::dac_to_8bit(dac[std::size_t(3 * idx + c)]);
                const int got = rgb[std::size_t((y * ow + x) * 3 + c)];
                if (std::abs(want - got) > tolerance) {
                    // One bad channel counts the pixel once; the break skips the rest.
                    ++wrong;
                    break;
                }
            }
        }
    }
    return wrong;
}

struct Case {
    const char* name;
    RecordSize size;
    Show show;
    const char* video_codec;
    const char* audio_codec;
    const char* frame_rate;
    // Also the tolerance for every time the test compares, so WebM gets a millisecond.
    double tick; // timestamp resolution of the container, seconds
};

class Recording : public testing::TestWithParam<Case> {};

TEST_P(Recording, HasThePicturesAndSoundAtTheirTimes) {
    const Case c = GetParam();
    qvtest::TempDir dir;
    const std::string path = dir.file(c.name);
    Recorder rec;
    std::string error;
    ASSERT_TRUE(rec.open(path, c.size, rate, error, RecordProgress::none)) << error;
    // The beep starts with the middle picture, e.g. picture 70 of the 140 in `tour.mp4`.
    const int beep_at = c.show.pictures / 2;
    const Ticks end = feed(rec, c.show, beep_at);
    ASSERT_TRUE(rec.finish(end, error)) << error;

    const double end_s = platform::ticks_to_seconds(end);
    const Ticks period = c.show.mode == 0x12 ? period_12h : period_13h;
    const double frame_s = platform::ticks_to_seconds(period);
    const auto p = qvtest::probe(path);
    EXPECT_EQ(p.at("streams.stream.0.codec_type"), "video");
    EXPECT_EQ(p.at("streams.stream.0.codec_name"), c.video_codec);
    EXPECT_EQ(number(p, "streams.stream.0.width"), c.size.width);
    EXPECT_EQ(number(p, "streams.stream.0.height"), c.size.height);
    // Shown at 4:3; WebM keeps the display width in whole pixels.
    const std::string dar = p.at("streams.stream.0.display_aspect_ratio");
    const std::size_t colon = dar.find(':');
    ASSERT_NE(colon, std::string::npos) << dar;
    // The "a:b" ratio is read with `atof` on each side. The tolerance of one pixel over the height
    // allows a display width rounded to whole pixels.
    EXPECT_NEAR(std::atof(dar.c_str()) / std::atof(dar.c_str() + colon + 1), 4.0 / 3.0,
                1.0 / c.size.height)
        << dar;
    EXPECT_EQ(p.at("streams.stream.0.r_frame_rate"), c.frame_rate);
    EXPECT_EQ(p.at("streams.stream.1.codec_type"), "audio");
    EXPECT_EQ(p.at("streams.stream.1.codec_name"), c.audio_codec);
    EXPECT_EQ(number(p, "streams.stream.1.sample_rate"), rate);
    EXPECT_EQ(number(p, "streams.stream.1.channels"), 2);
    EXPECT_NEAR(number(p, "format.duration"), end_s, frame_s);
    // Per-stream durations are checked only when the probe reports a positive value.
    if (number(p, "streams.stream.0.duration") > 0) { // WebM gives none
        EXPECT_NEAR(number(p, "streams.stream.0.duration"), end_s, c.tick);
        EXPECT_NEAR(number(p, "streams.stream.1.duration"), end_s, frame_s);
    }

    // Every picture starts at its frame's time, and the sound with it: the
    // beep is heard from the picture it belongs to on.
    const auto video_times = qvtest::frame_times(path, "v");
    // The file must hold one video frame per changing picture plus a black one at time 0. The
    // still frames that repeat a picture add none.
    ASSERT_EQ(video_times.size(), std::size_t(c.show.pictures + 1)); // and black at 0
    for (int k = 0; k <= c.show.pictures; ++k)
        ASSERT_NEAR(video_times[std::size_t(k)], k * frame_s, c.tick) << "picture " << k;
    const auto audio_times = qvtest::frame_times(path, "a");
    ASSERT_FALSE(audio_times.empty());
    EXPECT_NEAR(audio_times[0], 0.0, c.tick);
    const auto sound = qvtest::sound_of(path);
    EXPECT_NEAR(double(sound.size()) / rate, end_s, frame_s);
    std::size_t onset = 0;
    // First sample whose magnitude reaches 6000, half the beep's 12000. Silence is 0, so this is
    // the beep's onset.
    while (onset < sound.size() && std::abs(sound[onset]) < 6000)
        ++onset;
    // The onset's time in the file is the first audio packet's time plus the samples before it. It
    // must match picture `beep_at` within a millisecond plus the container tick.
    EXPECT_NEAR(audio_times[0] + double(onset) / rate, video_times[std::size_t(beep_at)],
                0.001 + c.tick);

    // A picture in the middle of a frame and the last one, held still.
    const int sw = c.show.mode == 0x12 ? 640 : 320, sh = c.show.mode == 0x12 ? 480 : 200;
    for (int k : {beep_at, c.show.pictures}) {
        // Half a frame into picture k. For the last picture the point also goes half the still
        // frames further, e.g. 35 frames more in `tour.mp4`, to check the held picture.
        const double at = platform::ticks_to_seconds(period * k) + frame_s / 2 +
                          (k == c.show.pictures ? c.show.still * frame_s / 2 : 0.0);
        // ffmpeg counts time from the file's start.
        const auto rgb = qvtest::picture_at(path, at - number(p, "format.start_time"), c.size.width,
                                            c.size.height);
        ASSERT_FALSE(rgb.empty()) << "no picture at " << at << " s";
        // Every inner pixel must be within 24 per channel of the source.
        EXPECT_EQ(wrong_pixels(rgb, c.size.width, c.size.height, sw, sh, k, 24), 0)
            << "picture " << k;
        // The picture before it is not what shows there.
        EXPECT_GT(wrong_pixels(rgb, c.size.width, c.size.height, sw, sh, k - 1, 24), 1000);
    }
}

// Frame rates are the exact ratios ffprobe reports for each period. WebM keeps millisecond
// timestamps, hence its `tick` of 1e-3.
INSTANTIATE_TEST_SUITE_P(
    Files, Recording,
    testing::Values(
        Case{"tour.mp4", {1440, 1080}, {140, 70, 0x13}, "h264", "aac", "125875/1796", 1e-6},
        Case{"vga.mp4", {640, 480}, {60, 30, 0x12}, "h264", "aac", "5035/84", 1e-6},
        Case{"tour.webm", {320, 200}, {70, 35, 0x13}, "vp9", "opus", "23549/336", 1e-3}),
    [](const testing::TestParamInfo<Case>& info) {
        std::string n = info.param.name;
        // Dots become underscores so that each file name can serve as a test name.
        for (char& ch : n)
            if (ch == '.') ch = '_';
        return n;
    });

TEST(Recorder, RefusesFilesItCannotWriteInOneLine) {
    qvtest::TempDir dir;
    struct Bad {
        std::string path;
        std::string message;
    };
    const Bad cases[] = {
        {dir.file("no/such/folder/show.mp4"), "cannot create the file: No such file or directory"},
        {dir.file("show.avi"), "unknown kind of video file (name it .mp4 or .webm)"},
        {dir.file("show"), "unknown kind of video file (name it .mp4 or .webm)"},
        {dir.path().string() + "/", "unknown kind of video file (name it .mp4 or .webm)"},
    };
    for (const Bad& b : cases) {
        Recorder rec;
        std::string error;
        EXPECT_FALSE(rec.open(b.path, RecordSize{}, rate, error, RecordProgress::none));
        // Every refusal reads "--record PATH: " followed by the reason.
        EXPECT_EQ(error, "--record " + b.path + ": " + b.message);
        EXPECT_FALSE(rec.is_open());
    }
    // No refused path may leave a file behind, including the one whose folder is missing.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "a refused file was left behind";

    Recorder rec;
    std::string error;
    EXPECT_FALSE(
        rec.open(dir.file("odd.mp4"), RecordSize{321, 200}, rate, error, RecordProgress::none));
    EXPECT_NE(error.find("even numbers"), std::string::npos) << error;
}

TEST(Recorder, RefusesAFullDisk) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    qvtest::TempDir dir;
    const std::string path = dir.file("full.mp4");
    // The link keeps the .mp4 name, so `open` accepts the kind and then writes into `/dev/full`,
    // which refuses every byte.
    std::filesystem::create_symlink("/dev/full", path);
    Recorder rec;
    std::string error;
    // The file's header is written before the show starts, so a disk that
    // is already full is found then.
    EXPECT_FALSE(rec.open(path, RecordSize{320, 240}, rate, error, RecordProgress::none));
    EXPECT_EQ(error, "--record " + path + ": cannot write the file: No space left on device");
}

TEST(Recorder, EndsWithOneSummaryLineWhenNotOnATerminal) {
    qvtest::TempDir dir;
    const std::string path = dir.file("s.mp4");
    Recorder rec;
    std::string error;
    ASSERT_TRUE(rec.open(path, RecordSize{320, 240}, rate, error, RecordProgress::summary));
    testing::internal::CaptureStderr();
    // 10 pictures and 130 still frames give 140 frames, about 2.0 s at `period_13h`. The summary
    // counts 11 pictures, the black one at 0 included.
    const Ticks end = feed(rec, Show{10, 130, 0x13}, 5);
    const bool ok = rec.finish(end, error);
    const std::string text = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << error;
    const std::string prefix =
        "recorded 0:02.0 of show to " + path + ": 140 frames (11 pictures), ";
    ASSERT_EQ(text.substr(0, prefix.size()), prefix) << text;
    // Size, wall time, speed and rate vary from run to run, so only their shape is matched.
    EXPECT_TRUE(std::regex_match(text.substr(prefix.size()),
                                 std::regex("[0-9.]+ MB, in [0-9.]+ s \\([0-9.]+x real time, "
                                            "[0-9]+ frames/s\\)\n")))
        << text;
}

struct SizeCase {
    const char* text;
    bool ok;
    int w, h;
};

TEST(RecordSize, ReadsWidthByHeight) {
    const SizeCase cases[] = {
        {"1440x1080", true, 1440, 1080}, {"640X480", true, 640, 480}, {"16x16", true, 16, 16},
        {"8192x8192", true, 8192, 8192}, {"321x200", false, 0, 0},    {"14x14", false, 0, 0},
        {"8194x200", false, 0, 0},       {"1440", false, 0, 0},       {"x1080", false, 0, 0},
        {"1440x", false, 0, 0},          {"-640x480", false, 0, 0},   {"640x480x2", false, 0, 0},
        {"99999999999x2", false, 0, 0},  {"", false, 0, 0},
    };
    for (const SizeCase& c : cases) {
        RecordSize s;
        std::string error;
        // Sizes must be two even numbers from 16 to 8192 joined by 'x' or 'X'. Anything else fails
        // with a message quoting the text as given.
        EXPECT_EQ(platform::parse_record_size(c.text, s, error), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(s.width, c.w);
            EXPECT_EQ(s.height, c.h);
        } else {
            EXPECT_EQ(error, std::string("--record-size: expected WIDTHxHEIGHT, even numbers "
                                         "from 16 to 8192, not '") +
                                 c.text + "'");
        }
    }
}

} // namespace
