// The sound output's latency compensation, with a made-up device: buffers of
// a known size asked for at known instants, as SDL's callback would be.
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "platform/sound/native/device_clock.h"
#include "platform/sound/native/sdl_output.h"
#include "platform/sound/renderer.h"
#include "platform/sound/sound_kit.h"
#include "platform/sound/sound_module.h"
#include "test_song.h"

namespace {

using platform::sound::Renderer;
using platform::sound::SdlOutput;
using sound_test::frames_per_row;

constexpr std::int64_t buffer = 960;           // 20 ms at 48 kHz
constexpr std::int64_t buffer_ns = 20'000'000; // when the device asks again
constexpr std::int64_t sub = Renderer::sub_chunk_frames;

std::unique_ptr<platform::SoundModule> load(const s3m::Song& song) {
    std::vector<std::uint8_t> b = s3m::write_s3m(song);
    std::unique_ptr<platform::SoundModule> m;
    EXPECT_EQ(platform::SoundModule::load_bytes(b.data(), b.size(), m), platform::sound_ok);
    return m;
}

// The row of a frame of the test song (one order of 64 rows per pattern).
int row_of(std::int64_t frame) {
    return frame < 0 ? 0 : int(frame / frames_per_row % 64);
}

// What the reader may report: the point of the newest sub-chunk end at or
// before the frame heard.
int published_row(std::int64_t heard) {
    std::int64_t last_end = (heard + 1) / sub * sub - 1;
    return row_of(last_end);
}

TEST(DeviceLatency, ReportsTheFrameLeavingTheSpeakerNotTheRenderHead) {
    auto module = load(sound_test::song(4, 1, {0}));
    ASSERT_TRUE(module);
    auto r = std::make_unique<Renderer>();
    r->attach(module.get());
    std::vector<std::int16_t> out(2 * buffer);
    platform::sound::DeviceClock clock(Renderer::sample_rate);
    const std::int64_t offsets_ns[] = {0, 1'000'000, 7'500'000, 13'000'000, 19'999'999};
    int checked_behind_head = 0;
    for (std::int64_t k = 0; k < 60; ++k) {
        const std::int64_t asked = k * buffer_ns;
        SdlOutput::pull(*r, clock, out.data(), std::size_t(buffer), int(buffer), asked);
        for (std::int64_t d : offsets_ns) {
            // One buffer is queued ahead of the one just filled.
            const std::int64_t heard = k * buffer - buffer + d * 48'000 / 1'000'000'000;
            ASSERT_EQ(r->positions().heard_frame(asked + d), heard) << k << " " << d;
            const int row = r->positions().at_frame(heard).row;
            ASSERT_EQ(row, published_row(heard)) << k << " " << d;
            // Never more than one sub-chunk behind what is heard.
            ASSERT_TRUE(row == row_of(heard) || row == row_of(heard - sub + 1));
            if (row_of(r->frames_rendered() - 1) != row_of(heard)) ++checked_behind_head;
        }
    }
    // The render head was in a later row than the listener at some of those
    // instants: the compensation was put to the test.
    EXPECT_GT(checked_behind_head, 0);
}

TEST(DeviceLatency, ALateDeviceHoldsThePositionAtWhatItWasGiven) {
    auto module = load(sound_test::song(4, 1, {0}));
    ASSERT_TRUE(module);
    auto r = std::make_unique<Renderer>();
    r->attach(module.get());
    std::vector<std::int16_t> out(2 * buffer);
    platform::sound::DeviceClock clock(Renderer::sample_rate);
    for (std::int64_t k = 0; k < 10; ++k)
        SdlOutput::pull(*r, clock, out.data(), std::size_t(buffer), int(buffer), k * buffer_ns);
    // The next call should come at 200 ms; 500 ms later the listener has
    // heard all that was handed over, and no more.
    EXPECT_EQ(r->positions().heard_frame(700'000'000), 9 * buffer);
}

// The callback thread wakes late now and then; the converter does not.
TEST(DeviceClock, LateWakeUpsHardlyMoveTheEstimate) {
    platform::sound::DeviceClock clock(48000);
    const std::int64_t period = buffer_ns;
    const struct {
        std::int64_t now, stamp;
    } calls[] = {
        {1'000'000'000, 1'000'000'000},                   // first: taken as is
        {1'000'000'000 + period, 1'000'000'000 + period}, // on time
        {1'000'000'000 + 2 * period + 8'000'000, 1'000'000'000 + 2 * period + 1'000'000},
        {1'000'000'000 + 3 * period + 1'000'000, 1'000'000'000 + 3 * period + 1'000'000},
        {1'000'000'000 + 4 * period - 500'000, 1'000'000'000 + 4 * period - 500'000}, // early
        {2'000'000'000, 2'000'000'000},                                               // a gap
    };
    for (const auto& c : calls)
        EXPECT_EQ(clock.stamp(c.now, buffer), c.stamp) << c.now;
    // A device slower than our clock by 0.1 %: followed within 0.2 ms.
    clock.reset();
    std::int64_t device = 0, error = 0;
    for (int k = 0; k < 500; ++k, device += period + period / 1000)
        error = device - clock.stamp(device, buffer);
    EXPECT_LT(error, 200'000);
    EXPECT_GE(error, 0);
}

} // namespace
