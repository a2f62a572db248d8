// The composed module.qvr as the show plays it: its layout as libopenmpt
// reads it, the opening's music points met on their rows in virtual time,
// the loop the menu waits in, and what the rendered sound looks like.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>
#include <set>
#include <string>
#include <vector>

#include "app/music.h"
#include "platform/machine/clock.h"
#include "platform/sound/sound_kit.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wav_file.h"

namespace {

using namespace platform;

// Speed 6 at tempo 125: six ticks of 2.5 / 125 s, 0.12 s a row.
constexpr double row_seconds = 6 * 2.5 / 125;
constexpr Ticks ticks_per_row = 3'021'000; // 0.12 s of the dot clock
constexpr int rows = 64;
constexpr int orders = 10;
constexpr int loop_order = 4;
// Emulated time moves from one retrace edge to the next.
constexpr Ticks one_turn = ms_to_ticks(15);

Ticks time_of(int position, int row) {
    return (Ticks(position) * rows + row) * ticks_per_row;
}

TEST(DemoModule, ReadsAsTenPatternsAtSpeedSixTempo125) {
    const std::vector<std::uint8_t> bytes = qvtest::read_bytes(QV_MODULE_PATH);
    ASSERT_GT(bytes.size(), 0x60u);
    EXPECT_EQ(std::memcmp(&bytes[0x2C], "SCRM", 4), 0);
    openmpt_module* m =
        openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent,
                                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(m, nullptr);
    const char* type = openmpt_module_get_metadata(m, "type");
    EXPECT_STREQ(type, "s3m");
    openmpt_free_string(type);
    ASSERT_EQ(openmpt_module_get_num_orders(m), orders);
    for (int o = 0; o < orders; ++o) {
        EXPECT_EQ(openmpt_module_get_order_pattern(m, o), o);
        EXPECT_EQ(openmpt_module_get_pattern_num_rows(m, o), rows) << o;
    }
    EXPECT_EQ(openmpt_module_get_current_speed(m), 6);
    EXPECT_EQ(openmpt_module_get_current_tempo(m), 125);
    // One pass runs to the end of the last order, where the song loops.
    EXPECT_NEAR(openmpt_module_get_duration_seconds(m), orders * rows * row_seconds, 1e-6);

    std::set<std::string> names;
    for (int i = 0; i < openmpt_module_get_num_samples(m); ++i) {
        const char* name = openmpt_module_get_sample_name(m, i);
        names.insert(name);
        openmpt_free_string(name);
    }
    const std::set<std::string> expected = {"kick",  "snare", "closed hat", "open hat",
                                            "crash", "riser", "tom",        "bass",
                                            "lead",  "pad",   "chip"};
    EXPECT_EQ(names, expected);
    openmpt_module_destroy(m);
}

class DemoSong : public ::testing::Test {
  protected:
    void SetUp() override {
        if (sound_initialised()) sound_close();
        reset_clock();
        wav_path = scratch.file("demo_song.wav");
        ASSERT_TRUE(sound_configure(SoundHostMode::headless, wav_path.c_str()));
        ASSERT_EQ(sound_set_defaults(), sound_ok);
        ASSERT_EQ(sound_init(), sound_ok);
        SoundModule* module = nullptr;
        ASSERT_EQ(sound_load_module(QV_MODULE_PATH, &module), sound_ok);
        SoundPlayHandle handle = 0;
        ASSERT_EQ(sound_play_module(module, 0, &handle), sound_ok);
        music_set_play_handle(handle);
        music_position = {-1, -1};
    }
    void TearDown() override {
        if (sound_initialised()) sound_close();
        sound_configure(SoundHostMode::headless, nullptr);
    }
    // What a fade of n + 1 steps takes: n retraces.
    static void wait_retraces(int n) {
        const std::int64_t until = frames_ended() + n;
        while (frames_ended() < until)
            idle();
    }
    static void play_until(Ticks t) {
        while (now() < t) {
            idle();
            sound_advance(now());
        }
    }
    qvtest::TempDir scratch;
    std::string wav_path;
};

// The opening's slide table as the show runs it: fade in, wait for the
// point, fade out.  Every wait but row d's must find its point still ahead,
// so each picture stays until the music tells it to go, and end on that
// very row.  Row d waits for (0,61) after (1,47): the song runs forward and
// never comes back to position 0, so that wait returns at once and the
// third picture follows the second.
TEST_F(DemoSong, TheOpeningMeetsEveryPointOnItsRow) {
    struct Step {
        char row;
        int fade_in;
        int position, row_in_pattern;
        int fade_out;
        bool passed; // the song is beyond the point when the show asks
    };
    const Step table[] = {
        {'a', 63, 0, 47, 63, false}, {'b', 0, 0, 59, 0, false},   {'c', 63, 1, 47, 63, false},
        {'d', 0, 0, 61, 0, true},    {'e', 63, 2, 45, 63, false}, {'f', 79, -1, 0, 0, false},
        {'g', 0, 4, 0, 0, false},
    };
    for (const Step& s : table) {
        wait_retraces(s.fade_in);
        if (s.position >= 0) {
            const Ticks before = now();
            testing::internal::CaptureStderr();
            wait_music(s.position, s.row_in_pattern);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << s.row;
            if (s.passed) {
                EXPECT_EQ(now(), before) << s.row;
                EXPECT_GT(music_position.position, s.position) << s.row;
            } else {
                const Ticks due = time_of(s.position, s.row_in_pattern);
                EXPECT_LT(before, due) << s.row << ": the show came late to its point";
                EXPECT_EQ(music_position.position, s.position) << s.row;
                EXPECT_EQ(music_position.row, s.row_in_pattern) << s.row;
                EXPECT_GE(now(), due) << s.row;
                EXPECT_LT(now(), due + one_turn) << s.row;
            }
            std::printf("row %c: wait (%d,%d) from %.3f s, ended %.3f s at (%d,%d)\n", s.row,
                        s.position, s.row_in_pattern, ticks_to_seconds(before),
                        ticks_to_seconds(now()), music_position.position, music_position.row);
        }
        wait_retraces(s.fade_out);
    }
}

// While the menu waits the song goes round orders 4 to 9 for ever and never
// plays the opening again.
TEST_F(DemoSong, LoopsFromTheLastOrderBackToTheMainTheme) {
    std::vector<Ticks> wraps;
    int last = 0;
    const Ticks pass = time_of(orders, 0);
    const Ticks loop = time_of(orders - loop_order, 0);
    while (now() < pass + 2 * loop + ms_to_ticks(500)) {
        idle();
        poll_music();
        const int position = music_position.position;
        if (position < last) {
            EXPECT_EQ(last, orders - 1);
            EXPECT_EQ(position, loop_order);
            wraps.push_back(now());
        }
        if (now() > pass + one_turn) {
            EXPECT_GE(position, loop_order);
        }
        last = position;
    }
    ASSERT_EQ(wraps.size(), 3u);
    for (std::size_t i = 0; i < wraps.size(); ++i) {
        const Ticks due = pass + Ticks(i) * loop;
        EXPECT_GE(wraps[i], due) << i;
        EXPECT_LT(wraps[i], due + one_turn) << i;
    }
}

struct Recording {
    int rate = 0;
    std::vector<float> left, right; // full scale is 1
};

Recording read_wav(const std::string& path) {
    Recording r;
    qvtest::Wav wav;
    std::string error;
    EXPECT_TRUE(qvtest::read_wav(path, wav, error)) << error;
    if (wav.channels != 2) return r;
    r.rate = wav.rate;
    for (std::size_t i = 0; i < wav.frames(); ++i) {
        r.left.push_back(float(wav.at(i, 0)) / 32768.0f);
        r.right.push_back(float(wav.at(i, 1)) / 32768.0f);
    }
    return r;
}

double rms(const Recording& r, double from_s, double seconds) {
    const auto first = std::size_t(from_s * r.rate);
    const auto n = std::size_t(seconds * r.rate);
    double sum = 0;
    for (std::size_t i = first; i < first + n && i < r.left.size(); ++i)
        sum += double(r.left[i]) * r.left[i] + double(r.right[i]) * r.right[i];
    return std::sqrt(sum / double(2 * n));
}

// Listening by numbers: a WAV of the first pass and the first turn of the
// loop never clips, is never silent for a second, and sounds at each point.
TEST_F(DemoSong, TheRecordingIsLoudAtEveryPointAndNeverClips) {
    const Ticks end = time_of(orders + 1, 0);
    play_until(end);
    ASSERT_TRUE(sound_finish_output());
    const Recording r = read_wav(wav_path);
    ASSERT_EQ(r.rate, sound_sample_rate());
    ASSERT_GE(double(r.left.size()) / r.rate, ticks_to_seconds(end) - 0.1);

    float peak = 0;
    std::size_t at_rail = 0;
    for (std::size_t i = 0; i < r.left.size(); ++i) {
        for (float v : {r.left[i], r.right[i]}) {
            peak = std::max(peak, std::fabs(v));
            at_rail += std::fabs(v) >= 32767.0f / 32768.0f;
        }
    }
    std::printf("peak %.3f (%.1f dBFS)\n", peak, 20 * std::log10(peak));
    EXPECT_EQ(at_rail, 0u);
    EXPECT_LT(peak, 0.9f);
    EXPECT_GT(peak, 0.3f);

    for (double t = 0; t + 1 <= double(r.left.size()) / r.rate; t += 1)
        EXPECT_GT(rms(r, t, 1), 0.02) << "a quiet second at " << t << " s";

    const struct { int position, row; } points[] = {{0, 47}, {0, 59}, {1, 47}, {2, 45}, {4, 0}};
    for (const auto& p : points) {
        const double t = ticks_to_seconds(time_of(p.position, p.row));
        // A hit or a fill starts there: the row is louder than the one before.
        const double before = rms(r, t - row_seconds, row_seconds);
        const double at = rms(r, t, row_seconds);
        std::printf("(%d,%d) at %.2f s: rms %.3f, row before %.3f\n", p.position, p.row, t, at,
                    before);
        EXPECT_GT(at, 0.05) << p.position << "," << p.row;
        EXPECT_GT(at, before) << p.position << "," << p.row;
    }
}

} // namespace
