// The sound kit's costs and accuracy.
//
// HeadlessRender: how many seconds of music the headless renderer makes per
// second of CPU (goal: 100 or more), for a 4- and a 16-channel module with
// a note on every channel every other row.
//
// PublishedRowVsSpeaker: a made-up sound device whose converter runs on the
// steady clock and whose callback thread wakes as the scheduler lets it,
// like SDL's.  The reader polls the published position; each row change it
// sees is compared with the moment the row's first frame leaves the speaker
// (published_*; render_head_* is what reading the renderer's own position
// would give).  Negative: seen before it is heard.
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "platform/sound/headless_output.h"
#include "platform/sound/native/sdl_output.h"
#include "platform/sound/renderer.h"
#include "platform/sound/sound_kit.h"
#include "platform/sound/sound_module.h"
#include "tools/lib/s3m_writer.h"

namespace {

using platform::SoundModule;
using platform::sound::HeadlessStream;
using platform::sound::Renderer;
using platform::sound::SdlOutput;

s3m::Song busy_song(int channels, std::uint8_t speed) {
    s3m::Song song;
    song.channels = channels;
    song.initial_speed = speed;
    song.instruments.push_back(s3m::square_wave("square", 2048, 64));
    s3m::Instrument saw;
    saw.name = "saw";
    for (int i = 0; i < 4096; ++i)
        saw.samples.push_back(std::int8_t((i * 3) % 256 - 128));
    saw.loop = true;
    saw.loop_end = 4096;
    song.instruments.push_back(saw);
    for (int p = 0; p < 4; ++p) {
        s3m::Pattern pattern(channels);
        for (int row = 0; row < 64; row += 2)
            for (int ch = 0; ch < channels; ++ch) {
                s3m::Cell& c = pattern.at(row, ch);
                c.note = s3m::note(3 + (ch + p) % 4, (row / 2 + ch * 5) % 12);
                c.instrument = std::uint8_t(1 + ch % 2);
                c.volume = std::uint8_t(24 + ch % 16);
            }
        song.patterns.push_back(pattern);
    }
    song.orders = {0, 1, 2, 3};
    return song;
}

std::unique_ptr<SoundModule> load(const s3m::Song& song) {
    std::vector<std::uint8_t> bytes = s3m::write_s3m(song);
    std::unique_ptr<SoundModule> m;
    if (SoundModule::load_bytes(bytes.data(), bytes.size(), m) != platform::sound_ok)
        return nullptr;
    return m;
}

void HeadlessRender(benchmark::State& state) {
    auto module = load(busy_song(int(state.range(0)), 6));
    if (!module) {
        state.SkipWithError("module did not load");
        return;
    }
    auto renderer = std::make_unique<Renderer>();
    HeadlessStream stream(*renderer);
    stream.configure(nullptr);
    renderer->attach(module.get());
    stream.begin_song(0);
    // The headless host advances once a frame: 14.27 ms of mode 13h.
    const platform::Ticks frame = 800 * 449;
    platform::Ticks t = 0;
    constexpr double seconds_per_iteration = 10.0;
    for (auto _ : state) {
        const platform::Ticks end = t + platform::Ticks(seconds_per_iteration * 25'175'000);
        for (; t < end; t += frame)
            stream.advance(t);
    }
    state.counters["music_s_per_cpu_s"] = benchmark::Counter(
        seconds_per_iteration * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(HeadlessRender)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

std::int64_t steady_ns() {
    return platform::sound::steady_ns();
}

void PublishedRowVsSpeaker(benchmark::State& state) {
    // Speed 1: rows of 20 ms, 960 frames.
    auto module = load(busy_song(4, 1));
    if (!module) {
        state.SkipWithError("module did not load");
        return;
    }
    const std::int64_t buffer = SdlOutput::buffer_frames, rate = Renderer::sample_rate;
    const std::int64_t row_frames = 960;
    std::vector<double> published_ms, head_ms, estimate_ms;
    for (auto _ : state) {
        auto renderer = std::make_unique<Renderer>();
        renderer->attach(module.get());
        std::atomic<bool> stop{false};
        const std::int64_t start_ns = steady_ns() + 5'000'000;
        // The converter takes buffer k at start + k buffers; the callback
        // for buffer k + 1 comes then (one buffer queued ahead), late by
        // whatever the scheduler adds.
        std::thread device([&] {
            std::vector<std::int16_t> out(std::size_t(2 * buffer));
            platform::sound::DeviceClock clock(Renderer::sample_rate);
            for (std::int64_t k = 0; !stop; ++k) {
                const std::int64_t due = start_ns + k * buffer * 1'000'000'000 / rate;
                std::this_thread::sleep_until(
                    std::chrono::steady_clock::time_point(std::chrono::nanoseconds(due)));
                SdlOutput::pull(*renderer, clock, out.data(), std::size_t(buffer), int(buffer),
                                steady_ns());
            }
        });
        // A frame f leaves the speaker at start + (f + buffer) / rate.
        auto speaker_ns = [&](std::int64_t f) {
            return start_ns + (f + buffer) * 1'000'000'000 / rate;
        };
        // Rows counted from the song's start (four orders: no loop in 3 s).
        auto song_row = [](const platform::sound::SongPoint& p) {
            return std::int64_t(p.order) * 64 + p.row;
        };
        std::int64_t last_row = 0, last_head_row = 0, last_poll = steady_ns();
        const std::int64_t end_ns = start_ns + 3'000'000'000;
        while (steady_ns() < end_ns) {
            const std::int64_t now = steady_ns();
            const auto& pos = renderer->positions();
            const std::int64_t heard = pos.heard_frame(now);
            const std::int64_t row = song_row(pos.at_frame(heard));
            const std::int64_t head_row = song_row(pos.at_frame(pos.newest_frame()));
            // A change is timed only when the poll before it was recent: a
            // reader that the scheduler held up cannot say when it happened.
            const bool timed = now - last_poll < 1'000'000;
            if (now > speaker_ns(0)) {
                const std::int64_t truth = (now - start_ns) * rate / 1'000'000'000 - buffer;
                estimate_ms.push_back(double(heard - truth) * 1000.0 / double(rate));
            }
            if (row != last_row) {
                if (timed) published_ms.push_back(double(now - speaker_ns(row * row_frames)) / 1e6);
                last_row = row;
            }
            if (head_row != last_head_row) {
                if (timed) head_ms.push_back(double(now - speaker_ns(head_row * row_frames)) / 1e6);
                last_head_row = head_row;
            }
            last_poll = now;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        stop = true;
        device.join();
    }
    auto stats = [](std::vector<double> v, const char* name, benchmark::State& s) {
        if (v.empty()) return;
        std::sort(v.begin(), v.end(),
                  [](double a, double b) { return std::fabs(a) < std::fabs(b); });
        double sum = 0;
        for (double x : v)
            sum += x;
        s.counters[std::string(name) + "_mean_ms"] = sum / double(v.size());
        s.counters[std::string(name) + "_p50_abs_ms"] = std::fabs(v[v.size() / 2]);
        s.counters[std::string(name) + "_p95_abs_ms"] = std::fabs(v[v.size() * 95 / 100]);
        s.counters[std::string(name) + "_max_abs_ms"] = std::fabs(v.back());
        s.counters[std::string(name) + "_changes"] = double(v.size());
    };
    if (std::getenv("QV_BENCH_TRACE"))
        for (std::size_t i = 0; i < published_ms.size(); ++i)
            std::fprintf(stderr, "%zu %.3f\n", i, published_ms[i]);
    stats(published_ms, "published", state);
    stats(head_ms, "render_head", state);
    // The heard frame against the converter, at every poll, in ms of sound.
    stats(estimate_ms, "heard_frame", state);
}
BENCHMARK(PublishedRowVsSpeaker)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
