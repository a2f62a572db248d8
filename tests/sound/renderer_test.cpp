/*
 * Checks the Renderer on songs written as S3M bytes and loaded from memory. It covers song points
 * published at the exact frame each row starts, endless looping from the song's start, and the
 * master volume. The volume reaches half amplitude through a GainRamp, except when the device
 * applies it, where the song stays at full volume. GainRamp is also checked alone for even steps
 * and clamping. render_to pulls interleaved stereo frames up to a given end and can keep the
 * samples.
 */
#include "platform/sound/renderer.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "platform/sound/gain_ramp.h"
#include "platform/sound/sound_kit.h"
#include "platform/sound/sound_module.h"
#include "test_song.h"

namespace {

using platform::sound::GainRamp;
using platform::sound::Renderer;
using platform::sound::SongPoint;
using sound_test::frames_per_row;

// A failed load is recorded by EXPECT and leaves a null module, which callers stop on with
// ASSERT_TRUE.
std::unique_ptr<platform::SoundModule> load(const s3m::Song& song) {
    std::vector<std::uint8_t> b = s3m::write_s3m(song);
    std::unique_ptr<platform::SoundModule> m;
    EXPECT_EQ(platform::SoundModule::load_bytes(b.data(), b.size(), m), platform::sound_ok);
    return m;
}

// Renders up to (not including) frame `end`.
void render_to(Renderer& r, std::int64_t end, std::vector<std::int16_t>* keep = nullptr) {
    std::vector<std::int16_t> buf(2 * 4096);
    while (r.frames_rendered() < end) {
        // Renders at most 4096 frames at a time and stops exactly at end; from 0 to 10000 it
        // renders 4096, 4096, then 1808.
        std::size_t n = std::size_t(std::min<std::int64_t>(end - r.frames_rendered(), 4096));
        r.render(buf.data(), n);
        if (keep) keep->insert(keep->end(), buf.begin(), buf.begin() + std::ptrdiff_t(2 * n));
    }
}

// The volume tests' song, and what it sounds like at full volume
// throughout up to frame `end`: the reference the tests compare with.
std::unique_ptr<platform::SoundModule> volume_song() {
    return load(sound_test::song(4, 1, {0}));
}
// Uses a fresh module and renderer, so the reference shares no state with the renderer under test;
// a failed load returns empty, which the size checks then catch.
std::vector<std::int16_t> at_full_volume(std::int64_t end) {
    std::vector<std::int16_t> out;
    auto module = volume_song();
    if (!module) return out;
    auto full = std::make_unique<Renderer>();
    full->attach(module.get());
    render_to(*full, end, &out);
    return out;
}

// SongPoint reads {order, pattern, row}. With orders {2, 0, 1}, frame (2 × 64 + 17) ×
// frames_per_row + 100 is order 2, pattern 1, row 17. Rendering to frame + 1 makes sure the frame
// asked about has been rendered.
TEST(Renderer, RowsChangeOnTheExactFrame) {
    // Orders 2, 0, 1: the pattern number differs from the order index.
    auto module = load(sound_test::song(4, 3, {2, 0, 1}));
    ASSERT_TRUE(module);
    auto r = std::make_unique<Renderer>();
    r->attach(module.get());
    const struct {
        std::int64_t frame;
        SongPoint point;
    } cases[] = {
        {0, {0, 2, 0}},
        {frames_per_row - 1, {0, 2, 0}},
        {frames_per_row, {0, 2, 1}},
        {64 * frames_per_row - 1, {0, 2, 63}},
        {64 * frames_per_row, {1, 0, 0}},
        {(2 * 64 + 17) * frames_per_row + 100, {2, 1, 17}},
    };
    for (const auto& c : cases) {
        render_to(*r, c.frame + 1);
        EXPECT_EQ(r->positions().at_frame(c.frame), c.point) << c.frame;
    }
}

TEST(Renderer, LoopsForeverFromTheStartOfTheSong) {
    auto module = load(sound_test::song(4, 2, {0, 1}));
    ASSERT_TRUE(module);
    auto r = std::make_unique<Renderer>();
    r->attach(module.get());
    const std::int64_t pass = 2 * 64 * frames_per_row;
    // Mid-pattern, where every channel has struck a note since the start.
    const std::int64_t window = 32 * frames_per_row, window_frames = 20000;
    std::vector<std::int16_t> first, third;
    render_to(*r, window);
    render_to(*r, window + window_frames, &first);
    for (std::int64_t loop = 1; loop <= 3; ++loop) {
        render_to(*r, loop * pass);
        // The last frame of a pass is order 1, pattern 1, row 63, and the next frame is back at
        // {0, 0, 0}.
        EXPECT_EQ(r->positions().at_frame(loop * pass - 1), (SongPoint{1, 1, 63})) << loop;
        render_to(*r, loop * pass + 1);
        EXPECT_EQ(r->positions().at_frame(loop * pass), (SongPoint{0, 0, 0})) << loop;
    }
    render_to(*r, 3 * pass + window);
    render_to(*r, 3 * pass + window + window_frames, &third);
    // The fourth pass sounds as the first did.
    ASSERT_EQ(first.size(), third.size());
    int differ = 0;
    for (std::size_t i = 0; i < first.size(); ++i)
        differ += std::abs(first[i] - third[i]) > 1;
    EXPECT_LT(differ, int(first.size()) / 100);
    // Two patterns of 64 rows at 120 ms a row give 15360 ms.
    EXPECT_EQ(module->length_ms(), 2 * 64 * 120);
}

TEST(Renderer, HalfVolumeIsHalfTheAmplitudeAfterTheRamp) {
    auto module = volume_song();
    ASSERT_TRUE(module);
    const std::vector<std::int16_t> a = at_full_volume(3 * frames_per_row);

    auto half = std::make_unique<Renderer>();
    half->attach(module.get());
    std::vector<std::int16_t> b;
    render_to(*half, frames_per_row, &b);
    half->gain().set_volume(32);
    render_to(*half, 3 * frames_per_row, &b);
    ASSERT_EQ(a.size(), b.size());

    // Samples are interleaved stereo, so sample index 2 × frames_per_row is frame frames_per_row,
    // where the volume changed.
    const std::size_t change = 2 * std::size_t(frames_per_row);
    // The ramp spans ramp_frames frames, which is 2 × ramp_frames samples.
    const std::size_t settled = change + 2 * Renderer::ramp_frames;
    std::int64_t peak = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (i < change) {
            ASSERT_EQ(a[i], b[i]) << i;
        } else if (i >= settled) {
            // Once settled, twice the half-volume sample is within 2 of the full one, allowing for
            // rounding.
            ASSERT_LE(std::abs(2 * b[i] - a[i]), 2) << i;
        } else {
            // Ramping: between the two.
            ASSERT_LE(std::abs(b[i]), std::abs(a[i]) + 1) << i;
            ASSERT_GE(std::abs(b[i]), std::abs(a[i]) / 2 - 1) << i;
        }
        peak = std::max<std::int64_t>(peak, std::abs(a[i]));
    }
    EXPECT_GT(peak, 2000); // there was sound to compare
}

// A device that applies the master volume itself (the audio server) gets
// the song at full volume whatever the volume; when the renderer applies it
// again, the volume is there at once, with no ramp from full.
TEST(Renderer, ADeviceThatAppliesTheVolumeGetsFullVolume) {
    auto module = volume_song();
    ASSERT_TRUE(module);
    const std::vector<std::int16_t> a = at_full_volume(2 * frames_per_row);

    auto device = std::make_unique<Renderer>();
    device->attach(module.get());
    // Volume 32 is set while the device applies it, so the first row still comes out at full
    // volume.
    device->gain().set_volume(32);
    device->set_volume_by_device(true);
    std::vector<std::int16_t> b;
    render_to(*device, frames_per_row, &b);
    device->set_volume_by_device(false);
    render_to(*device, 2 * frames_per_row, &b);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(device->gain().volume(), 32);

    const std::size_t change = 2 * std::size_t(frames_per_row);
    std::int64_t peak = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // With no ramp region, the half-volume check holds from the first sample after the switch.
        if (i < change)
            ASSERT_EQ(a[i], b[i]) << i;
        else
            ASSERT_LE(std::abs(2 * b[i] - a[i]), 2) << i;
        peak = std::max<std::int64_t>(peak, std::abs(a[i]));
    }
    EXPECT_GT(peak, 2000); // there was sound to compare
}

TEST(GainRamp, MovesToANewVolumeInSmallEvenSteps) {
    // The ramp spans 480 frames; settle jumps straight to the set volume.
    GainRamp ramp(480);
    const struct { int from, to; } cases[] = {{64, 32}, {32, 64}, {64, 0}, {1, 63}, {64, 63}};
    for (const auto& c : cases) {
        ramp.set_volume(c.from);
        ramp.settle();
        ramp.set_volume(c.to);
        // Input of 1.0 makes each output equal the gain. Each step may move at most |to − from| /
        // 480, so 64→32 moves 0.5 / 480 per frame. Both channels must match, and the target is
        // reached by frame 479 and held.
        std::vector<float> s(2 * 600, 1.0f);
        ramp.apply(s.data(), 600);
        const float from = c.from / 64.0f, to = c.to / 64.0f;
        const float step = std::fabs(to - from) / 480 + 1e-6f;
        float last = from;
        for (std::size_t i = 0; i < 600; ++i) {
            ASSERT_LE(std::fabs(s[2 * i] - last), step) << c.from << "->" << c.to << " " << i;
            ASSERT_EQ(s[2 * i], s[2 * i + 1]);
            last = s[2 * i];
        }
        EXPECT_FLOAT_EQ(s[2 * 479], to);
        EXPECT_FLOAT_EQ(s[2 * 599], to);
    }
}

TEST(GainRamp, ClampsVolumesOutsideTheRange) {
    // Volumes clamp to 0…64.
    GainRamp ramp(10);
    ramp.set_volume(99);
    EXPECT_EQ(ramp.volume(), 64);
    ramp.set_volume(-5);
    EXPECT_EQ(ramp.volume(), 0);
}

} // namespace
