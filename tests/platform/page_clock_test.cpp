#include "platform/hosts/page_clock.h"

#include <gtest/gtest.h>

#include "platform/machine/vga.h"

namespace {

using namespace platform;
using Step = PageClock::Step;

constexpr double ms_per_tick = 1000.0 / double(dot_clock_hz);

class PageClockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_clock();
        bios_set_mode(0x13);
        frame = retrace_timing().frame;
        to = 10 * frame; // 142.68 ms after the start
        target = 5000 + double(to) * ms_per_tick;
    }

    // The tables' show started at page time 5000 ms with emulated time 0;
    // time is to go to `to`, due at page time `target`.
    Ticks frame = 0;
    Ticks to = 0;
    double target = 0;
};

// What the page's host does to let time pass, at each reading of the
// page's clock.
TEST_F(PageClockTest, EachReadingOfThePagesClockGivesOneStep) {
    struct Case {
        const char* what;
        double now_ms;
        Step step;
    } cases[] = {
        {"far ahead: sleeps whole milliseconds, rounded up", target - 10.2, {Step::sleep, 11, to}},
        {"a millisecond and a bit: sleeps 2 ms", target - 1.01, {Step::sleep, 2, to}},
        {"exactly a millisecond: still a sleep", target - 1.0, {Step::sleep, 1, to}},
        {"under a millisecond (a retrace pulse): runs that little ahead",
         target - 0.999,
         {Step::land, 0, to}},
        {"right on time", target, {Step::land, 0, to}},
        {"late by a frame: races to catch up, no frame dropped",
         target + 14.0,
         {Step::land, 0, to}},
        {"late by three frames: still races",
         target + 3 * double(frame) * ms_per_tick,
         {Step::land, 0, to}},
        {"late by ten frames and a bit (a stalled tab): the ten frames dropped",
         target + 10.5 * double(frame) * ms_per_tick,
         {Step::land, 0, to + 10 * frame}},
    };
    PageClock clock;
    clock.start(0, 5000);
    for (const Case& c : cases)
        EXPECT_EQ(clock.step(to, c.now_ms), c.step) << c.what;
}

// The clock is read once a wake: the latest reading serves again only for
// an event it shows due; anything that may call for a sleep or for dropped
// frames reads the clock afresh.
TEST_F(PageClockTest, TheLatestReadingServesOnlyForAnEventItShowsDue) {
    struct Case {
        const char* what;
        double read_ms;
        bool due;
    } cases[] = {
        {"read 10 ms before: a sleep, so a fresh reading", target - 10.2, false},
        {"read exactly a millisecond before: still a sleep", target - 1.0, false},
        {"read under a millisecond before (the pulse's end after its start)", target - 0.999, true},
        {"read right on time", target, true},
        {"read after it, less than the frames that are dropped", target + 14.0, true},
        {"read ten frames after it: frames dropped on a fresh reading",
         target + 10.5 * double(frame) * ms_per_tick, false},
    };
    for (const Case& c : cases) {
        PageClock clock;
        clock.start(0, 5000);
        clock.step(0, c.read_ms);
        EXPECT_EQ(clock.due(to), c.due) << c.what;
    }
    PageClock waiting;
    EXPECT_FALSE(waiting.due(0)) << "before the start nothing is due";
    waiting.start(to, target);
    EXPECT_TRUE(waiting.due(to)) << "the start's reading is one";
    EXPECT_FALSE(waiting.due(to + frame)) << "the next frame is a sleep away";
}

// Before the page's start, time waits for it, whatever the page's clock
// says; after it, emulated time `at` is the page time of the start.
TEST_F(PageClockTest, TimeWaitsForThePagesStartThenFollowsItsClock) {
    PageClock clock;
    EXPECT_FALSE(clock.started());
    for (const double now_ms : {0.0, 1e3, 1e9})
        EXPECT_EQ(clock.step(ms_to_ticks(5), now_ms).kind, Step::wait_for_start) << now_ms;
    const Ticks at = ms_to_ticks(300); // the show's start-up before the click
    clock.start(at, 7000);
    EXPECT_TRUE(clock.started());
    EXPECT_EQ(clock.step(at, 7000), (Step{Step::land, 0, at}));
    EXPECT_EQ(clock.step(at + ms_to_ticks(20), 7000),
              (Step{Step::sleep, 20, at + ms_to_ticks(20)}));
}

} // namespace
