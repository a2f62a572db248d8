/*
 * Checks the app's music follower against the headless sound backend on the emulated clock. play
 * loads and starts a test song and hands its handle to the music code. poll_music copies the
 * playing order position and row into music_position. wait_music idles until the song reaches a
 * point, and returns without advancing time if the point has already passed. If a whole pass of
 * the song goes by without reaching the point, it prints one line on stderr and returns. A bad
 * play handle ends the process with code 255.
 */
#include "app/music.h"

#include <gtest/gtest.h>
#include <string>

#include "platform/machine/clock.h"
#include "platform/sound/sound_kit.h"
#include "test_song.h"

namespace {

using namespace platform;
using sound_test::ticks_per_row;

// Emulated time moves from one retrace edge to the next; no gap is longer
// than a frame.
constexpr Ticks one_turn = ms_to_ticks(15);

// SetUp closes sound left open by an earlier test and resets the clock before configuring headless
// mode. music_position starts at {-1, -1}, so a poll that never happened shows up as a failure.
class Music : public ::testing::Test {
  protected:
    void SetUp() override {
        if (sound_initialised()) sound_close();
        reset_clock();
        ASSERT_TRUE(sound_configure(SoundHostMode::headless, nullptr));
        music_position = {-1, -1};
    }
    void TearDown() override {
        if (sound_initialised()) sound_close();
    }
    // Runs the calls in order: defaults, init, load, play. Only then does the handle go to the
    // music code; any failing step ends the test through ASSERT.
    void play(const s3m::Song& song) {
        std::string path = sound_test::write_song(scratch, "music.s3m", song);
        ASSERT_EQ(sound_set_defaults(), sound_ok);
        ASSERT_EQ(sound_init(), sound_ok);
        SoundModule* m = nullptr;
        ASSERT_EQ(sound_load_module(path.c_str(), &m), sound_ok);
        SoundPlayHandle h = 0;
        ASSERT_EQ(sound_play_module(m, 0, &h), sound_ok);
        music_set_play_handle(h);
    }
    qvtest::TempDir scratch;
};

TEST_F(Music, PollCopiesPositionAndRow) {
    play(sound_test::song(4, 2, {1, 0}));
    // 70 rows is 64 rows of order 0 plus 6, so the poll must read position 1, row 6.
    while (now() < 70 * ticks_per_row)
        idle();
    poll_music();
    EXPECT_EQ(music_position.position, 1);
    EXPECT_EQ(music_position.row, 6);
}

TEST_F(Music, APassedPointReturnsAfterOnePoll) {
    play(sound_test::song(4, 3, {0, 1, 2}));
    wait_music(1, 0);
    ASSERT_EQ(music_position.position, 1);
    // Each point lies at or before the current {1, 0}, including the exact point and a negative
    // position, so no time may pass and the position stays 1.
    const struct { int position, row; } passed[] = {{0, 61}, {0, 0}, {1, 0}, {-3, 99}};
    for (const auto& p : passed) {
        const Ticks before = now();
        wait_music(p.position, p.row);
        EXPECT_EQ(now(), before) << p.position << "," << p.row;
        EXPECT_EQ(music_position.position, 1);
    }
}

TEST_F(Music, WaitsEndAsTheSongReachesThePoint) {
    play(sound_test::song(4, 3, {0, 1, 2}));
    // Points rise through the song; each wait must end within one turn of its tick, (position × 64
    // + row) × ticks_per_row, and print nothing.
    const struct { int position, row; } points[] = {{0, 47}, {1, 0}, {1, 47}, {2, 0}, {2, 63}};
    for (const auto& p : points) {
        testing::internal::CaptureStderr();
        wait_music(p.position, p.row);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(music_position.position, p.position);
        EXPECT_EQ(music_position.row, p.row);
        const Ticks reached = (p.position * 64 + p.row) * ticks_per_row;
        EXPECT_GE(now(), reached);
        EXPECT_LT(now(), reached + one_turn) << p.position << "," << p.row;
    }
}

s3m::Song looping_back() {
    // The second pattern jumps back to order 0 on its first row: the third
    // order is never played.
    s3m::Song song = sound_test::song(4, 3, {0, 1, 2});
    // S3M effect B with parameter 0 jumps to order 0, here on channel 0 of the pattern's first
    // row.
    song.patterns[1].at(0, 0).effect = 'B';
    song.patterns[1].at(0, 0).param = 0;
    return song;
}

// length is the least time the wait must run: one full pass of the song before it gives up.
struct Unreachable {
    const char* name;
    s3m::Song (*song)();
    int position, row;
    Ticks length;
};

class MusicUnreachable : public Music, public ::testing::WithParamInterface<Unreachable> {};

// The wait runs at least one pass and ends within 250 ms plus one turn after it, with a message
// naming the point.
TEST_P(MusicUnreachable, EndsWithOneLineAfterAWholePass) {
    const Unreachable& c = GetParam();
    play(c.song());
    const Ticks start = now();
    testing::internal::CaptureStderr();
    wait_music(c.position, c.row);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "wait_music: the song never reaches position " + std::to_string(c.position) +
                        " row " + std::to_string(c.row) + "; going on\n");
    EXPECT_GE(now() - start, c.length);
    EXPECT_LT(now() - start, c.length + ms_to_ticks(250) + one_turn);
}

// Position 5 lies past a two-order song. looping_back plays 65 rows per pass: 64 of order 0, then
// order 1's first row, which jumps back. Row 70 lies beyond a 64-row pattern.
INSTANTIATE_TEST_SUITE_P(Points, MusicUnreachable,
                         ::testing::Values(Unreachable{"too_short",
                                                       [] {
                                                           return sound_test::song(4, 2, {0, 1});
                                                       },
                                                       5, 0, 2 * 64 * ticks_per_row},
                                           Unreachable{"looping_back", &looping_back, 2, 0,
                                                       65 * ticks_per_row},
                                           Unreachable{"row_past_the_pattern",
                                                       [] {
                                                           return sound_test::song(4, 2, {0, 1});
                                                       },
                                                       0, 70, 2 * 64 * ticks_per_row}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Music, APlayInformationErrorGoesToTheErrorPath) {
    // The threadsafe style re-runs the test binary for the child process, and the regex must match
    // the child's whole stderr output.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            play(sound_test::song(4, 1, {0}));
            music_set_play_handle(12345);
            poll_music();
        },
        ::testing::ExitedWithCode(255), "^MIDAS Error: invalid play handle\n$");
}

} // namespace
