#include "platform/sound/position_publisher.h"

#include <atomic>
#include <cstdint>
#include <gtest/gtest.h>
#include <thread>

namespace {

using platform::sound::PositionPublisher;
using platform::sound::SongPoint;

TEST(PositionPublisher, TakesTheNewestPointAtOrBeforeTheFrame) {
    PositionPublisher p(48000);
    const SongPoint start{0, 3, 0}, a{0, 3, 1}, b{1, 4, 0};
    p.reset(start);
    EXPECT_EQ(p.at_frame(0), start);
    p.publish(31, a);
    p.publish(63, b);
    const struct {
        std::int64_t frame;
        SongPoint point;
    } cases[] = {{-1, start}, {30, start}, {31, a}, {62, a}, {63, b}, {1'000'000, b}};
    for (const auto& c : cases)
        EXPECT_EQ(p.at_frame(c.frame), c.point) << c.frame;
    EXPECT_EQ(p.newest_frame(), 63);
}

TEST(PositionPublisher, KeepsTheLatestHistoryWhenTheRingWraps) {
    PositionPublisher p(48000);
    p.reset({});
    const std::int64_t n = PositionPublisher::capacity + 100;
    for (std::int64_t i = 0; i < n; ++i)
        p.publish(i * 10, {0, 0, int(i)});
    EXPECT_EQ(p.at_frame(n * 10).row, n - 1);
    EXPECT_EQ(p.at_frame((n - 5) * 10 + 3).row, n - 5);
    // Older than anything held: the oldest held, never a torn or newer one.
    EXPECT_EQ(p.at_frame(0).row, n - std::int64_t(PositionPublisher::capacity));
}

TEST(PositionPublisher, ClockMovesInRealTimeUpToItsLimit) {
    PositionPublisher p(48000);
    p.reset({});
    EXPECT_EQ(p.heard_frame(123), -1);
    p.set_clock(1000, 2'000'000'000, 1500);
    const struct {
        std::int64_t now_ns, frame;
    } cases[] = {
        {1'000'000'000, 1000},                        // earlier than the stamp: not before it
        {2'000'000'000, 1000}, {2'005'000'000, 1240}, // 5 ms
        {2'010'000'000, 1480},                        // 10 ms
        {2'100'000'000, 1500},                        // the device is late: wait at the limit
    };
    for (const auto& c : cases)
        EXPECT_EQ(p.heard_frame(c.now_ns), c.frame) << c.now_ns;
}

// One thread writes as an audio callback does, another reads as the show
// does: every read is a whole entry, and time never runs backwards.
TEST(PositionPublisher, ReadersSeeWholeEntriesWhileTheWriterRuns) {
    PositionPublisher p(48000);
    p.reset({});
    constexpr std::int64_t entries = 200'000;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (std::int64_t i = 0; i < entries; ++i) {
            int v = int(i);
            p.publish(i * 32 + 31, {v, v, v});
            if (i % 32 == 0) p.set_clock(i * 32, i, i * 32 + 1024);
        }
        done = true;
    });
    std::int64_t last_row = 0, last_frame = INT64_MIN, reads = 0;
    bool torn = false, backwards = false;
    while (!done || reads == 0) {
        std::int64_t newest = p.newest_frame();
        SongPoint s = p.at_frame(newest);
        torn |= s.order != s.pattern || s.pattern != s.row;
        backwards |= newest < last_frame || s.row < last_row;
        last_frame = newest;
        last_row = s.row;
        ++reads;
    }
    writer.join();
    EXPECT_FALSE(torn);
    EXPECT_FALSE(backwards);
    EXPECT_GT(reads, 0);
}

} // namespace
