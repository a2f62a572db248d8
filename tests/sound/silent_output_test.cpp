// The silent device keeps the song on the steady clock with no thread: what
// is heard is computed when asked, and the song is rendered up to there only
// then (or when the host's frame end finds it a second behind).  The clock
// here is the test's own, moved by hand, so every figure is exact.
#include "platform/sound/silent_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/sound/renderer.h"
#include "platform/sound/sound_kit.h"
#include "platform/sound/sound_module.h"
#include "test_song.h"

namespace {

using platform::sound::Renderer;
using platform::sound::SilentOutput;

constexpr std::int64_t ms = 1'000'000;

std::unique_ptr<platform::SoundModule> load(const s3m::Song& song) {
    std::vector<std::uint8_t> b = s3m::write_s3m(song);
    std::unique_ptr<platform::SoundModule> m;
    EXPECT_EQ(platform::SoundModule::load_bytes(b.data(), b.size(), m), platform::sound_ok);
    return m;
}

std::int64_t frames_in(std::int64_t ns) {
    return ns * Renderer::sample_rate / 1'000'000'000;
}

// A renderer playing the test song, and a clock that stands still until
// moved (from an hour in, as a steady clock would be).
struct SilentOutputTest : ::testing::Test {
    void SetUp() override {
        module = load(sound_test::song(4, 1, {0}));
        ASSERT_TRUE(module);
        renderer = std::make_unique<Renderer>();
        renderer->attach(module.get());
    }
    SilentOutput::Clock clock() {
        return [this] { return now_ns; };
    }
    std::unique_ptr<platform::SoundModule> module;
    std::unique_ptr<Renderer> renderer;
    std::int64_t now_ns = 3600'000 * ms;
};

TEST_F(SilentOutputTest, RendersOnlyWhenAskedAndKeepsToTheClock) {
    SilentOutput out(*renderer, -1, clock());
    ASSERT_TRUE(out.start());
    now_ns += 200 * ms;
    // Nobody asked: nothing rendered, no thread at work.
    EXPECT_EQ(renderer->frames_rendered(), 0);
    out.keep_up(); // not a second behind yet
    EXPECT_EQ(renderer->frames_rendered(), 0);

    // The frame heard is the clock's, one frame behind the start...
    const std::int64_t heard = out.heard_frame();
    EXPECT_EQ(heard, frames_in(200 * ms) - 1);
    // ...and the song is rendered exactly up to it, so the point published
    // for it is its own.
    EXPECT_EQ(renderer->frames_rendered(), heard + 1);
    EXPECT_EQ(renderer->positions().at_frame(heard).row, int(heard / sound_test::frames_per_row));
    // Asked again with the clock standing still: the same frame, nothing more.
    EXPECT_EQ(out.heard_frame(), heard);
    EXPECT_EQ(renderer->frames_rendered(), heard + 1);
}

TEST_F(SilentOutputTest, MoreThanASecondBehindTheFrameEndCatchesUp) {
    SilentOutput out(*renderer, -1, clock());
    ASSERT_TRUE(out.start());
    // A second exactly is not behind enough...
    now_ns += SilentOutput::catch_up_ms * ms;
    out.keep_up();
    EXPECT_EQ(renderer->frames_rendered(), 0);
    // ...a millisecond more is, and the song is rendered up to the frame heard.
    now_ns += 1 * ms;
    out.keep_up();
    EXPECT_EQ(renderer->frames_rendered(), frames_in((SilentOutput::catch_up_ms + 1) * ms));
}

TEST_F(SilentOutputTest, GoesOnFromTheFrameAnOutputLeftOff) {
    // A device had rendered ahead of what was heard when it failed.
    std::vector<std::int16_t> buffer(2 * 9600);
    renderer->render(buffer.data(), 9600);
    SilentOutput out(*renderer, 4800, clock());
    ASSERT_TRUE(out.start());
    EXPECT_EQ(out.heard_frame(), 4800);
    // What was rendered ahead serves first...
    EXPECT_EQ(renderer->frames_rendered(), 9600);
    // ...beyond it, up to the frame heard.
    now_ns += 1000 * ms;
    EXPECT_EQ(out.heard_frame(), 4800 + Renderer::sample_rate);
    EXPECT_EQ(renderer->frames_rendered(), 4800 + Renderer::sample_rate + 1);
    out.stop();
    EXPECT_EQ(out.heard_frame(), -1);
}

// Without a clock of its own it keeps to the steady clock.
TEST_F(SilentOutputTest, KeepsToTheSteadyClockByDefault) {
    SilentOutput out(*renderer);
    const std::int64_t before = platform::sound::steady_ns();
    ASSERT_TRUE(out.start());
    const std::int64_t after = platform::sound::steady_ns();
    const std::int64_t t0 = platform::sound::steady_ns();
    const std::int64_t heard = out.heard_frame();
    const std::int64_t t1 = platform::sound::steady_ns();
    EXPECT_GE(heard, frames_in(t0 - after) - 1);
    EXPECT_LE(heard, frames_in(t1 - before) - 1);
}

} // namespace
