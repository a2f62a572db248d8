// The recorder's costs (--record).
//
// ScalePicture: one frame of DAC indices to the video's 1440x1080 YUV
// picture, from mode 13h and from mode 12h.
//
// RecordChangingFrame: one retrace whose colours changed (a fade step), scaled,
// encoded and written, in an MP4 and a WebM recording; counters give the
// pictures per second of real time (the encoders use two threads).  A frame
// that repeats the one before costs next to nothing: it adds no picture.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sinks/record/picture_scaler.h"
#include "platform/sinks/record/recorder.h"

namespace {

std::vector<std::uint8_t> slide(int w, int h) {
    std::vector<std::uint8_t> px(std::size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int dx = x - w / 2, dy = y - h / 2;
            px[std::size_t(y * w + x)] = std::uint8_t((dx * dx + dy * dy) / (w / 2) & 255);
        }
    return px;
}

std::vector<std::uint8_t> ramp_dac(int step) {
    std::vector<std::uint8_t> dac(768);
    for (int i = 0; i < 768; ++i)
        dac[std::size_t(i)] = std::uint8_t((i / 3 + step) % 64);
    return dac;
}

void ScalePicture(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    const auto px = slide(w, h);
    const auto dac = ramp_dac(0);
    std::vector<std::uint8_t> y(1440 * 1080), u(720 * 540), v(720 * 540);
    platform::record::PictureScaler scaler(1440, 1080);
    for (auto _ : state) {
        scaler.convert(px.data(), w, h, dac.data(),
                       platform::record::Planes{y.data(), 1440, u.data(), 720, v.data(), 720});
        benchmark::DoNotOptimize(y.data());
    }
}
BENCHMARK(ScalePicture)->Args({320, 200})->Args({640, 480});

void RecordChangingFrame(benchmark::State& state) {
    const bool webm = state.range(0) != 0;
    const std::string path =
        (std::filesystem::temp_directory_path() / (webm ? "qv_bench.webm" : "qv_bench.mp4"))
            .string();
    platform::Recorder rec;
    std::string error;
    if (!rec.open(path, platform::RecordSize{}, 48000, error, platform::RecordProgress::none)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const auto px = slide(320, 200);
    std::vector<std::vector<std::uint8_t>> dacs;
    for (int i = 0; i < 64; ++i)
        dacs.push_back(ramp_dac(i));
    const std::vector<std::int16_t> silence(2 * 686, 0); // one retrace of sound
    std::int64_t n = 0;
    for (auto _ : state) {
        ++n;
        rec.samples(silence.data(), silence.size() / 2);
        platform::Frame f;
        f.number = n;
        f.time = n * 800 * 449;
        f.mode = 0x13;
        f.width = 320;
        f.height = 200;
        f.pixels = px.data();
        f.dac = dacs[std::size_t(n % 64)].data();
        rec.frame(f);
    }
    if (!rec.finish((n + 1) * 800 * 449, error)) state.SkipWithError(error.c_str());
    state.counters["pictures_per_s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
    std::remove(path.c_str());
}
BENCHMARK(RecordChangingFrame)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
