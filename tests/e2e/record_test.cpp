// The real program recording the fixture show: the video's pictures start
// exactly when the captured frames do, its sound is the music of the WAV
// file at the same instants, --max-time still leaves a finished file, and
// bad --record arguments are refused before the show starts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "run_show.h"
#include "tests/support/media_probe.h"
#include "tests/support/wav_file.h"

namespace {

using e2e::ShowRun;

constexpr int rate = 48000;

// The left channel of the show's own WAV file.
std::vector<std::int16_t> wav_left(const std::string& path) {
    qvtest::Wav wav;
    std::string error;
    EXPECT_TRUE(qvtest::read_wav(path, wav, error)) << error;
    std::vector<std::int16_t> out;
    for (std::size_t i = 0; i < wav.frames(); ++i)
        out.push_back(std::int16_t(wav.at(i, 0)));
    return out;
}

std::size_t first_sound(const std::vector<std::int16_t>& s) {
    std::size_t i = 0;
    while (i < s.size() && std::abs(s[i]) < 1000)
        ++i;
    return i;
}

// The shift of `b` against `a` (in samples, within +-range) at which a
// half-second stretch from `from` on matches best.
int best_lag(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b,
             std::size_t from, int range) {
    int best = 0;
    double best_sum = -1e300;
    for (int lag = -range; lag <= range; ++lag) {
        double sum = 0;
        for (std::size_t i = from; i < from + rate / 2; ++i)
            sum += double(a[i]) * double(b[std::size_t(std::int64_t(i) + lag)]);
        if (sum > best_sum) {
            best_sum = sum;
            best = lag;
        }
    }
    return best;
}

TEST(Recording, PicturesAndMusicKeepTimeWithTheCaptureAndTheWav) {
    qvtest::TempDir folder;
    const std::string video = folder.file("show.mp4");
    const ShowRun run = [&] {
        const qvtest::ScopedUmask mask(027);
        return e2e::run_show(folder, {"--record", video, "--record-size", "320x240", "--audio-out",
                                      folder.file("music.wav")});
    }();
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(qvtest::file_mode(video), 0640u); // 0666 less the umask
    EXPECT_NE(run.err.find("recorded "), std::string::npos) << run.err;
    ASSERT_FALSE(run.frames.empty());

    // Black from 0, then one picture for every frame the capture wrote (a
    // changed picture or palette), starting at that frame's time; the
    // capture counts whole milliseconds.
    const auto times = qvtest::frame_times(video, "v");
    ASSERT_EQ(times.size(), run.frames.size() + 1);
    EXPECT_EQ(times[0], 0.0);
    for (std::size_t i = 0; i < run.frames.size(); ++i) {
        const double ms = times[i + 1] * 1000.0;
        ASSERT_GE(ms, double(run.frames[i].time_ms)) << "frame " << run.frames[i].frame;
        ASSERT_LT(ms, double(run.frames[i].time_ms + 1)) << "frame " << run.frames[i].frame;
    }
    const auto p = qvtest::probe(video);
    const double video_end = qvtest::number(p, "streams.stream.0.duration");
    EXPECT_GT(video_end, times.back());
    EXPECT_NEAR(qvtest::number(p, "streams.stream.1.duration"), video_end, 0.001);

    // The music: the same onset, and the same waveform at the same instants
    // a second into it.
    const auto wav = wav_left(folder.file("music.wav"));
    const auto sound = qvtest::sound_of(video);
    // Decoding gives the last AAC frame whole (1024 samples), past the
    // stream's stated end.
    EXPECT_GE(double(sound.size()) / rate, video_end - 0.001);
    EXPECT_LE(double(sound.size()) / rate, video_end + 1024.0 / rate);
    const std::size_t onset = first_sound(wav);
    ASSERT_LT(onset + 2 * rate, wav.size()) << "the fixture show plays no music";
    EXPECT_NEAR(double(first_sound(sound)), double(onset), rate / 1000.0);
    ASSERT_LT(onset + 2 * rate, sound.size());
    EXPECT_EQ(best_lag(wav, sound, onset + rate, 96), 0);
}

TEST(Recording, MaxTimeLeavesAFinishedFileAsLongAsTheShowRan) {
    qvtest::TempDir folder;
    const std::string video = folder.file("short.webm");
    const ShowRun run =
        e2e::run_show(folder, {"--record", video, "--record-size", "320x240", "--max-time", "4"});
    EXPECT_EQ(run.status, 3) << run.err;
    const auto p = qvtest::probe(video);
    EXPECT_EQ(p.at("streams.stream.0.codec_name"), "vp9");
    EXPECT_EQ(p.at("streams.stream.1.codec_name"), "opus");
    EXPECT_NEAR(qvtest::number(p, "format.duration"), 4.0, 0.015);
}

TEST(Recording, BadArgumentsAreRefusedBeforeTheShowStarts) {
    qvtest::TempDir folder;
    const std::string nowhere = folder.file("no/such/folder/show.mp4");
    const std::string avi = folder.file("show.avi");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"--record", nowhere},
         "quorvane: --record " + nowhere + ": cannot create the file: No such file or directory\n"},
        {{"--record", avi},
         "quorvane: --record " + avi + ": unknown kind of video file (name it .mp4 or .webm)\n"},
        {{"--record-size", "320x240"}, "quorvane: --record-size needs --record\n"},
        {{"--record", folder.file("a.mp4"), "--record-size", "320x241"},
         "quorvane: --record-size: expected WIDTHxHEIGHT, even numbers from 16 to 8192, not "
         "'320x241'\nTry 'quorvane --help'.\n"},
    };
    for (const Case& c : cases) {
        const ShowRun run = e2e::run_show(folder, c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, ""); // the show never started
    }
    EXPECT_FALSE(std::filesystem::exists(avi));
    EXPECT_FALSE(std::filesystem::exists(folder.file("a.mp4")));
}

} // namespace
