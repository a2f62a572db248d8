// The silent device keeps the song on the steady clock with no thread: what
// is heard is computed when asked, and the song is rendered up to there only
// then (or when the host's frame end finds it a second behind).
#include "platform/sound/silent_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/sound/renderer.h"
#include "platform/sound/sound_kit.h"
#include "platform/sound/sound_module.h"
#include "test_song.h"

namespace {

using platform::sound::Renderer;
using platform::sound::SilentOutput;
using platform::sound::steady_ns;

std::unique_ptr<platform::SoundModule> load(const s3m::Song& song) {
    std::vector<std::uint8_t> b = s3m::write_s3m(song);
    std::unique_ptr<platform::SoundModule> m;
    EXPECT_EQ(platform::SoundModule::load_bytes(b.data(), b.size(), m), platform::sound_ok);
    return m;
}

std::int64_t frames_in(std::int64_t ns) {
    return ns * Renderer::sample_rate / 1'000'000'000;
}

TEST(SilentOutput, RendersOnlyWhenAskedAndKeepsToTheClock) {
    auto module = load(sound_test::song(4, 1, {0}));
    ASSERT_TRUE(module);
    auto r = std::make_unique<Renderer>();
    r->attach(module.get());
    SilentOutput out(*r);
    const std::int64_t before = steady_ns();
    ASSERT_TRUE(out.start());
    const std::int64_t after = steady_ns();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Nobody asked: nothing rendered, no thread at work.
    EXPECT_EQ(r->frames_rendered(), 0);
    out.keep_up(); // not a second behind yet
    EXPECT_EQ(r->frames_rendered(), 0);

    const std::int64_t t0 = steady_ns();
    const std::int64_t heard = out.heard_frame();
    const std::int64_t t1 = steady_ns();
    // The frame heard is the clock's, one frame behind the start...
    EXPECT_GE(heard, frames_in(t0 - after) - 1);
    EXPECT_LE(heard, frames_in(t1 - before) - 1);
    // ...and the song is rendered exactly up to it, so the point published
    // for it is its own.
    EXPECT_EQ(r->frames_rendered(), heard + 1);
    EXPECT_EQ(r->positions().at_frame(heard).row, int(heard / sound_test::frames_per_row));
}

TEST(SilentOutput, ASecondBehindTheFrameEndCatchesUp) {
    auto module = load(sound_test::song(4, 1, {0}));
    ASSERT_TRUE(module);
    auto r = std::make_unique<Renderer>();
    r->attach(module.get());
    SilentOutput out(*r);
    ASSERT_TRUE(out.start());
    std::this_thread::sleep_for(std::chrono::milliseconds(SilentOutput::catch_up_ms + 100));
    out.keep_up();
    EXPECT_GE(r->frames_rendered(),
              std::int64_t(Renderer::sample_rate) * SilentOutput::catch_up_ms / 1000);
}

TEST(SilentOutput, GoesOnFromTheFrameAnOutputLeftOff) {
    auto module = load(sound_test::song(4, 1, {0}));
    ASSERT_TRUE(module);
    auto r = std::make_unique<Renderer>();
    r->attach(module.get());
    // A device had rendered ahead of what was heard when it failed.
    std::vector<std::int16_t> buffer(2 * 9600);
    r->render(buffer.data(), 9600);
    SilentOutput out(*r, 4800);
    ASSERT_TRUE(out.start());
    const std::int64_t heard = out.heard_frame();
    EXPECT_GE(heard, 4800);
    EXPECT_LT(heard, 4800 + Renderer::sample_rate); // well within a second
    // What was rendered ahead serves first; beyond it, up to the frame heard.
    EXPECT_EQ(r->frames_rendered(), std::max<std::int64_t>(9600, heard + 1));
    out.stop();
    EXPECT_EQ(out.heard_frame(), -1);
}

} // namespace
