#include "platform/sound/sound_kit.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine/clock.h"
#include "platform/machine/process.h"
#include "platform/sound/headless_output.h"
#include "platform/sound/native/native_devices.h"
#include "platform/sound/sound_module.h"
#include "test_song.h"
#include "tests/support/wav_file.h"

namespace {

using namespace platform;
using sound_test::ticks_per_row;

class SoundKit : public ::testing::Test {
  protected:
    // A window's devices, as the window host hands them to the kit.
    void SetUp() override {
        sound::set_output_devices(&sound::native_devices());
        fresh(SoundHostMode::headless);
    }
    void TearDown() override {
        if (sound_initialised()) sound_close();
        sound::set_output_devices(nullptr);
        sound_set_sample_sink(nullptr, nullptr);
        sound_configure(SoundHostMode::headless, nullptr);
        unsetenv("SDL_AUDIODRIVER");
    }
    static void fresh(SoundHostMode mode, const char* wav = nullptr) {
        if (sound_initialised()) sound_close();
        reset_clock();
        ASSERT_TRUE(sound_configure(mode, wav));
        ASSERT_EQ(sound_set_defaults(), sound_ok);
    }
    // Initialises the kit and plays a song written to a file.
    SoundPlayHandle play(const s3m::Song& song, SoundModule** module = nullptr) {
        std::string path = sound_test::write_song(scratch, "kit.s3m", song);
        EXPECT_EQ(sound_detect(), sound_ok);
        EXPECT_EQ(sound_init(), sound_ok);
        SoundModule* m = nullptr;
        EXPECT_EQ(sound_load_module(path.c_str(), &m), sound_ok);
        SoundPlayHandle handle = 0;
        EXPECT_EQ(sound_play_module(m, 0, &handle), sound_ok);
        if (module) *module = m;
        return handle;
    }
    qvtest::TempDir scratch;
};

TEST_F(SoundKit, HeadlessPositionFollowsVirtualTimeExactly) {
    const std::vector<std::uint8_t> orders = {2, 0, 1};
    SoundPlayHandle h = play(sound_test::song(4, 3, orders));
    EXPECT_STREQ(sound_device_name(), "headless");
    // More than two passes of the song: the loop is covered too.
    SoundPlayInfo host;
    int polls = 0, wraps = 0, last_position = 0;
    while (now() < 50 * dot_clock_hz) {
        SoundPlayInfo info;
        ASSERT_EQ(sound_get_play_info(h, &info), sound_ok);
        const std::int64_t rows = now() / ticks_per_row;
        ASSERT_EQ(info.row, rows % 64) << now();
        ASSERT_EQ(info.position, rows / 64 % 3) << now();
        ASSERT_EQ(info.pattern, orders[std::size_t(info.position)]);
        ASSERT_EQ(info.played_ms, sound::HeadlessStream::frame_at(now()) * 1000 / 48000);
        ASSERT_EQ(info.length_ms, 3 * 64 * 120);
        ASSERT_EQ(info.volume, 64);
        ASSERT_TRUE(sound_host_play_info(&host));
        ASSERT_EQ(host.position * 64 + host.row, info.position * 64 + info.row);
        wraps += info.position < last_position;
        last_position = info.position;
        ++polls;
        idle();
    }
    EXPECT_EQ(wraps, 2);
    EXPECT_GT(polls, 3000);
}

// A run that starts past the opening plays from a later point: the
// position heard from time 0 is that point's, and the song goes on and
// loops from there as ever.  A point the song does not have is its start.
TEST_F(SoundKit, PlayingFromAPointStartsThereAndGoesOn) {
    const std::vector<std::uint8_t> orders = {2, 0, 1};
    const struct {
        std::int32_t position, row;
        std::int64_t first_row; // counted from order 0, row 0
    } cases[] = {{1, 32, 64 + 32}, {2, 0, 128}, {0, 5, 5}, {3, 0, 0}, {1, 64, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.position) + " " + std::to_string(c.row));
        fresh(SoundHostMode::headless);
        std::string path =
            sound_test::write_song(scratch, "kit.s3m", sound_test::song(4, 3, orders));
        ASSERT_EQ(sound_init(), sound_ok);
        SoundModule* m = nullptr;
        ASSERT_EQ(sound_load_module(path.c_str(), &m), sound_ok);
        SoundPlayHandle h = 0;
        ASSERT_EQ(sound_play_module_from(m, c.position, c.row, &h), sound_ok);
        while (now() < 30 * dot_clock_hz) {
            SoundPlayInfo info;
            ASSERT_EQ(sound_get_play_info(h, &info), sound_ok);
            const std::int64_t rows = c.first_row + now() / ticks_per_row;
            ASSERT_EQ(info.position * 64 + info.row, rows % (3 * 64)) << now();
            ASSERT_EQ(info.pattern, orders[std::size_t(info.position)]);
            for (int i = 0; i < 97; ++i)
                idle();
        }
        sound_close();
    }
}

TEST_F(SoundKit, LoadErrorsHaveTheirOwnCodes) {
    namespace fs = std::filesystem;
    const std::string dir = scratch.path().string() + "/";
    std::vector<std::uint8_t> header_only(0x60, 0);
    std::memcpy(&header_only[0x2C], "SCRM", 4);
    std::vector<std::uint8_t> truncated = s3m::write_s3m(sound_test::song(4, 1, {0}));
    truncated.resize(0x61);
    std::vector<std::uint8_t> wrong_magic = s3m::write_s3m(sound_test::song(4, 1, {0}));
    std::memcpy(&wrong_magic[0x2C], "SCRX", 4);
    const std::string text = "Extended Module: not what the show plays";

    fs::create_directories(dir + "a_folder.s3m");
    const std::string large = dir + "large.s3m";
    {
        std::FILE* f = std::fopen(large.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        fs::resize_file(large, SoundModule::max_file_size + 1);
    }
    const struct {
        std::string path;
        int code;
    } cases[] = {
        {dir + "no_such_module.s3m", sound_err_module_missing},
        {dir + "no_such_folder/module.s3m", sound_err_module_missing},
        {scratch.write("empty.s3m", std::vector<std::uint8_t>{}), sound_err_module_empty},
        {dir + "a_folder.s3m", sound_err_module_unreadable},
        {large, sound_err_module_too_large},
        {scratch.write("text.s3m", text), sound_err_not_s3m},
        {scratch.write("magic.s3m", wrong_magic), sound_err_not_s3m},
        {scratch.write("header.s3m", header_only), sound_err_module_damaged},
        {scratch.write("truncated.s3m", truncated), sound_err_module_damaged},
    };
    ASSERT_EQ(sound_init(), sound_ok);
    for (const auto& c : cases) {
        int stale = 0;
        SoundModule* m = reinterpret_cast<SoundModule*>(&stale);
        EXPECT_EQ(sound_load_module(c.path.c_str(), &m), c.code) << c.path;
        EXPECT_EQ(m, nullptr);
    }
}

TEST_F(SoundKit, EveryCodeHasItsOwnMessage) {
    std::set<std::string> seen;
    for (int code = 1; code < sound_err_last_; ++code) {
        std::string text = sound_error_text(code);
        EXPECT_FALSE(text.empty()) << code;
        EXPECT_TRUE(seen.insert(text).second) << code << ": " << text;
    }
    EXPECT_STREQ(sound_error_text(-1), "unknown sound kit error");
    EXPECT_STREQ(sound_error_text(sound_err_last_), "unknown sound kit error");
}

// The error path: the kit is closed first, then the message, status 255.
TEST_F(SoundKit, ErrorPathClosesAndExitsWith255) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            at_program_exit([] {
                std::fputs(sound_initialised() ? "still open\n" : "sound closed\n", stderr);
            });
            sound_init();
            SoundModule* m = nullptr;
            sound_error_exit(sound_load_module("/no/such/module.qvr", &m));
        },
        ::testing::ExitedWithCode(255),
        "^MIDAS Error: the module file does not exist\nsound closed\n$");
}

// The kit's own failures go to the error path inside the kit.
TEST_F(SoundKit, FailuresOfPlayAndStopEndTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const s3m::Song song = sound_test::song(4, 1, {0});
    EXPECT_EXIT(
        {
            SoundModule* m = nullptr;
            play(song, &m);
            SoundPlayHandle again;
            sound_play_module(m, 0, &again);
        },
        ::testing::ExitedWithCode(255), "^MIDAS Error: a module is already playing\n$");
    EXPECT_EXIT(
        {
            SoundModule* m = nullptr;
            play(song, &m);
            sound_stop_module(m);
            sound_stop_module(m);
        },
        ::testing::ExitedWithCode(255), "^MIDAS Error: the module is not playing\n$");
    EXPECT_EXIT(
        {
            SoundModule* m = nullptr;
            play(song, &m);
            sound_stop_module(m);
            SoundPlayHandle again;
            sound_play_module_from(m, 0, -1, &again);
        },
        ::testing::ExitedWithCode(255), "^MIDAS Error: invalid argument to the sound kit\n$");
}

// A missing archive entry, no mouse, a signal or a closed window all end the
// program through program_exit: the sound goes down first.
TEST_F(SoundKit, EveryExitShutsTheSoundDownFirst) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const s3m::Song song = sound_test::song(4, 1, {0});
    EXPECT_EXIT(
        {
            at_program_exit([] {
                std::fputs(sound_initialised() ? "still open\n" : "sound closed\n", stderr);
            });
            play(song);
            for (int i = 0; i < 100; ++i)
                idle();
            program_exit(0);
        },
        ::testing::ExitedWithCode(0), "^sound closed\n$");
    // A normal return runs the same exit work.
    play(song);
    run_exit_work();
    EXPECT_FALSE(sound_initialised());
}

TEST_F(SoundKit, HandlesAreCheckedAndModulesFreedOnce) {
    SoundModule* m = nullptr;
    SoundPlayHandle h = play(sound_test::song(4, 1, {0}), &m);
    SoundPlayInfo info;
    EXPECT_EQ(sound_get_play_info(0, &info), sound_err_bad_play_handle);
    EXPECT_EQ(sound_get_play_info(h + 1, &info), sound_err_bad_play_handle);
    EXPECT_EQ(sound_get_play_info(h, nullptr), sound_err_bad_argument);
    EXPECT_EQ(sound_stop_module(m), sound_ok);
    EXPECT_EQ(sound_get_play_info(h, &info), sound_err_not_playing);
    EXPECT_FALSE(sound_host_play_info(&info));
    EXPECT_EQ(sound_free_module(m), sound_ok);
    EXPECT_EQ(sound_free_module(m), sound_err_bad_module);
    EXPECT_EQ(sound_close(), sound_ok);
    EXPECT_EQ(sound_close(), sound_err_not_initialised);
    EXPECT_EQ(sound_load_module("x", &m), sound_err_not_initialised);
}

TEST_F(SoundKit, MasterVolumeTakesZeroTo64) {
    SoundPlayHandle h = play(sound_test::song(4, 1, {0}));
    const struct {
        int volume, code, now;
    } cases[] = {{32, sound_ok, 32},
                 {65, sound_err_volume_range, 32},
                 {-1, sound_err_volume_range, 32},
                 {0, sound_ok, 0},
                 {64, sound_ok, 64}};
    for (const auto& c : cases) {
        EXPECT_EQ(sound_set_master_volume(c.volume), c.code) << c.volume;
        SoundPlayInfo info;
        ASSERT_EQ(sound_get_play_info(h, &info), sound_ok);
        EXPECT_EQ(info.volume, c.now) << c.volume;
    }
}

struct Recorded {
    std::vector<std::int16_t> samples;
};

void record(const std::int16_t* s, std::size_t frames, void* user) {
    auto* r = static_cast<Recorded*>(user);
    r->samples.insert(r->samples.end(), s, s + 2 * frames);
}

// The WAV file and the sink get the same samples, from time 0, silence
// included, in step with the emulated clock.
TEST_F(SoundKit, HeadlessWritesWavAndFeedsTheSink) {
    const std::string wav = scratch.file("music.wav");
    fresh(SoundHostMode::headless, wav.c_str());
    Recorded rec;
    sound_set_sample_sink(&record, &rec);
    while (now() < dot_clock_hz / 4)
        idle();
    sound_advance(now());
    const std::int64_t song_start = std::int64_t(rec.samples.size() / 2);
    SoundModule* m = nullptr;
    play(sound_test::song(4, 1, {0}), &m);
    while (now() < dot_clock_hz * 5 / 4) {
        idle();
        sound_advance(now());
    }
    ASSERT_EQ(sound_stop_module(m), sound_ok);
    const std::int64_t song_end = std::int64_t(rec.samples.size() / 2);
    while (now() < dot_clock_hz * 3 / 2)
        idle();
    sound_advance(now());
    ASSERT_TRUE(sound_finish_output());

    const std::int64_t frames = sound::HeadlessStream::frame_at(now()) + 1;
    ASSERT_EQ(std::int64_t(rec.samples.size()), 2 * frames);
    // The plain 44-byte layout: RIFF header, format chunk, then the data.
    const std::vector<std::uint8_t> b = qvtest::read_bytes(wav);
    ASSERT_EQ(b.size(), std::size_t(44 + 4 * frames));
    EXPECT_EQ(std::memcmp(b.data(), "RIFF", 4), 0);
    EXPECT_EQ(std::memcmp(&b[8], "WAVEfmt ", 8), 0);
    qvtest::Wav read;
    std::string error;
    ASSERT_TRUE(qvtest::parse_wav(b, read, error)) << error;
    EXPECT_EQ(read.riff_size, 36 + 4 * frames);
    EXPECT_EQ(read.channels, 2);
    EXPECT_EQ(read.rate, 48000);
    EXPECT_EQ(read.bits, 16);
    EXPECT_EQ(read.data_offset, 44u);
    EXPECT_EQ(read.data_size, 4 * frames);
    EXPECT_EQ(read.samples, rec.samples);

    auto loud = [&](std::int64_t from, std::int64_t to) {
        int n = 0;
        for (std::int64_t i = 2 * from; i < 2 * to; ++i)
            n += rec.samples[std::size_t(i)] != 0;
        return n;
    };
    EXPECT_EQ(loud(0, song_start), 0);
    EXPECT_GT(loud(song_start, song_end), 48000);
    EXPECT_EQ(loud(song_end, frames), 0);
}

TEST_F(SoundKit, AWavFileThatCannotBeCreatedIsReported) {
    EXPECT_FALSE(sound_configure(SoundHostMode::headless, "/no/such/folder/music.wav"));
}

// Real time: a device keeps the music points on the clock.  The song must
// never run ahead of the wall clock, and must get 400 ms into the song well
// within a few times that: a stalled device, or one far too slow, fails,
// while a machine busy with other work (parallel tests, sanitizers) does not.
void expect_real_time(SoundPlayHandle h, std::chrono::steady_clock::time_point start) {
    using namespace std::chrono;
    SoundPlayInfo info;
    std::int64_t elapsed_ms = 0;
    do {
        std::this_thread::sleep_for(milliseconds(20));
        ASSERT_EQ(sound_get_play_info(h, &info), sound_ok);
        elapsed_ms = duration_cast<milliseconds>(steady_clock::now() - start).count();
        ASSERT_LE(info.played_ms, elapsed_ms + 5) << "the song ran ahead of real time";
    } while (info.played_ms < 400 && elapsed_ms < 4000);
    EXPECT_GE(info.played_ms, 400)
        << "only " << info.played_ms << " ms played in " << elapsed_ms << " ms";
    // Rows of 120 ms; the row may be published a sub-chunk late.
    EXPECT_TRUE(info.row == info.played_ms / 120 || info.row == (info.played_ms - 1) / 120)
        << info.row << " at " << info.played_ms << " ms";
}

// The three real-time ways to play: the silent device, the fallback to it
// when no output opens, and SDL's dummy driver, which needs no sound card
// (the real output path, callback and all).
struct RealTime {
    const char* what;
    SoundHostMode mode;
    const char* audio_driver; // SDL_AUDIODRIVER, or null to leave it unset
    const char* device;
};

class SoundKitRealTime : public SoundKit, public ::testing::WithParamInterface<RealTime> {};

TEST_P(SoundKitRealTime, PlaysInRealTimeOnItsDevice) {
    const RealTime& c = GetParam();
    if (c.audio_driver) setenv("SDL_AUDIODRIVER", c.audio_driver, 1);
    fresh(c.mode);
    const auto start = std::chrono::steady_clock::now();
    SoundPlayHandle h = play(sound_test::song(4, 1, {0}));
    EXPECT_STREQ(sound_device_name(), c.device);
    expect_real_time(h, start);
    EXPECT_EQ(sound_close(), sound_ok);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, SoundKitRealTime,
    ::testing::Values(RealTime{"NoSoundPlaysSilently", SoundHostMode::silent, nullptr, "silent"},
                      RealTime{"DetectionFallsBackToSilenceWithoutAnOutput",
                               SoundHostMode::windowed, "no_such_driver", "silent"},
                      RealTime{"SoundOutputThroughSdl", SoundHostMode::windowed, "dummy",
                               "default output"}),
    [](const ::testing::TestParamInfo<RealTime>& info) { return std::string(info.param.what); });

// A host that hands the kit no devices (as qvres check's headless kit, or
// a window without them) gets the silent device, not a fault.
TEST_F(SoundKit, AWindowWithoutDevicesPlaysSilently) {
    sound::set_output_devices(nullptr);
    fresh(SoundHostMode::windowed);
    const auto start = std::chrono::steady_clock::now();
    SoundPlayHandle h = play(sound_test::song(4, 1, {0}));
    EXPECT_STREQ(sound_device_name(), "silent");
    expect_real_time(h, start);
    EXPECT_EQ(sound_close(), sound_ok);
}

TEST_F(SoundKit, InteractiveSetUpIsCancelledWithoutATerminal) {
    ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
    fresh(SoundHostMode::windowed);
    EXPECT_EQ(sound_setup_interactive(), sound_err_setup_cancelled);
    fresh(SoundHostMode::headless);
    EXPECT_EQ(sound_setup_interactive(), sound_err_setup_cancelled);
    // Detection then chooses, as if nothing had been asked.
    EXPECT_EQ(sound_init(), sound_ok);
    EXPECT_STREQ(sound_device_name(), "headless");
}

} // namespace
