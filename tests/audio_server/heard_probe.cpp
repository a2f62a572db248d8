// How far what the listener hears is from what the show publishes.
//
// The music position: plays a song of clicks (one on every even row, rows of
// 120 ms) through the sound kit's real output, as the windowed host would,
// and records the sink's monitor at the same time.  The show's side: the
// steady-clock time at which the published row becomes a click row.  The
// listener's side: the click's onset in the recording, placed on the steady
// clock with the server's timing.  Prints one line per click with
// --verbose, then
//   heard: CLICKS clicks, N matched; error median M ms, p95 P ms (|error|);
//   signed median S ms; device D
// The error is published minus heard: positive when the show is late.
//
// The master volume (--volume): plays a steady tone and steps the master
// volume between 64 and 16 every 400 ms, as the show sets it, ending low.
// The show's side: the steady-clock time of each sound_set_master_volume.
// The listener's side: when the monitor's level (the peak of each
// millisecond) is first past halfway between the two levels.  Prints
//   volume: STEPS steps, N heard; lag median M ms, p95 P ms; device D
//
//   qv_heard_probe [--volume] [--seconds S] [--source NAME] [--verbose]
//   qv_heard_probe --render MODULE   (the renderer's CPU alone, one pass)
//
// For another player of the click song (the page in a browser,
// tests/web/heard_probe.mjs): --write-song FILE writes the song; --record
// records the sink's monitor for S seconds while the other player plays it,
// says "recording" once it has started, and prints when the recording's
// frame 0 was played on the wall clock (CLOCK_REALTIME, which a page's
// Date.now() reads) and the frame of every click's onset:
//   frame0 MS
//   onset FRAME   (one line a click)
// PULSE_SERVER names the server, as for any PulseAudio client.  Status 0
// when every click (every step) the show published was found in the
// recording.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "monitor_recorder.h"
#include "platform/sound/native/native_devices.h"
#include "platform/sound/renderer.h"
#include "platform/sound/sound_kit.h"
#include "platform/sound/sound_module.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/s3m_writer.h"

namespace {

using namespace platform;

constexpr int rate = qvtest::MonitorRecorder::rate;
constexpr double row_ms = 120.0; // speed 6, tempo 125

std::int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One channel; a click (half a millisecond up, half down, at the output's
// own rate, so its onset is sharp) on every even row.
s3m::Song click_song() {
    s3m::Song s;
    s.title = "clicks";
    s.channels = 1;
    s3m::Instrument click;
    click.name = "click";
    for (int i = 0; i < 48; ++i)
        click.samples.push_back(std::int8_t(i < 24 ? 100 : -100));
    click.c2_rate = 48000;
    s.instruments.push_back(click);
    s3m::Pattern p(1);
    for (int row = 0; row < s3m::rows_per_pattern; row += 2) {
        s3m::Cell& c = p.at(row, 0);
        c.note = s3m::note(5, 0); // C-5: the sample's own rate
        c.instrument = 1;
        c.volume = 64;
    }
    s.patterns.push_back(p);
    s.orders = {0};
    return s;
}

// Frames where a click starts: the first sound after at least 40 ms of
// near silence, when it grows loud within the next millisecond.
std::vector<std::int64_t> onsets(const std::vector<std::int16_t>& left) {
    constexpr int quiet_level = 100, loud_level = 2000;
    std::vector<std::int64_t> out;
    std::int64_t quiet = 0;
    for (std::size_t i = 0; i < left.size(); ++i) {
        const int v = std::abs(int(left[i]));
        if (v >= quiet_level && quiet >= rate / 25) {
            for (std::size_t j = i; j < left.size() && j < i + rate / 1000; ++j)
                if (std::abs(int(left[j])) > loud_level) {
                    out.push_back(std::int64_t(i));
                    break;
                }
        }
        quiet = v < quiet_level ? quiet + 1 : 0;
    }
    return out;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t at =
        std::min(v.size() - 1, std::size_t(std::lround(p * double(v.size() - 1))));
    return v[at];
}

void fail_kit(const char* what, int code) {
    std::fprintf(stderr, "heard: %s: %s\n", what, sound_error_text(code));
    std::exit(1);
}

double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The renderer's own cost: one pass of the song (ten seconds at least), in
// device-sized buffers.
int render_cost(const char* path) {
    std::unique_ptr<SoundModule> module;
    if (int code = SoundModule::load_file(path, module)) fail_kit(path, code);
    auto renderer = std::make_unique<sound::Renderer>();
    renderer->attach(module.get());
    std::vector<std::int16_t> buffer(2 * 1024);
    const double seconds = std::max(10.0, double(module->length_ms()) / 1000);
    const std::int64_t frames = std::int64_t(seconds * rate);
    const double start = thread_cpu_ms();
    while (renderer->frames_rendered() < frames)
        renderer->render(buffer.data(), 1024);
    const double used = thread_cpu_ms() - start;
    std::printf("rendering: %.1f s of %s in %.1f ms of CPU (%.2f %% of one core in real time)\n",
                seconds, path, used, used / (seconds * 1e3) * 100);
    return 0;
}

// The kit playing `song` on the default output while the sink's monitor is
// recorded; `play` runs the show's side, then the kit is closed and the
// recording's end awaited.  False, with a message, when it cannot.
template <class Play>
bool play_and_record(const std::string& song, const std::string& source,
                     qvtest::MonitorRecorder& recorder, std::string& device, Play play) {
    std::string error;
    if (!recorder.start(source, error)) {
        std::fprintf(stderr, "heard: %s\n", error.c_str());
        return false;
    }
    sound::set_output_devices(&sound::native_devices());
    sound_configure(SoundHostMode::windowed, nullptr);
    sound_set_defaults();
    sound_detect();
    sound_init();
    SoundModule* module = nullptr;
    if (int code = sound_load_module(song.c_str(), &module)) fail_kit("load", code);
    SoundPlayHandle handle = 0;
    sound_play_module(module, 0, &handle);
    play(handle);
    device = sound_device_name();
    sound_close();
    // What was played last reaches the monitor a little later.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    recorder.stop();
    if (recorder.frame0_ns() < 0) {
        std::fprintf(stderr, "heard: the server sent no timing for the recording\n");
        return false;
    }
    return true;
}

std::int64_t realtime_ns() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The wall clock minus the steady one, from the closest of a few readings.
std::int64_t realtime_minus_steady_ns() {
    std::int64_t best = 0, best_span = INT64_MAX;
    for (int i = 0; i < 20; ++i) {
        const std::int64_t a = steady_ns(), r = realtime_ns(), b = steady_ns();
        if (b - a < best_span) {
            best_span = b - a;
            best = r - (a + b) / 2;
        }
    }
    return best;
}

int record_clicks(double seconds, const std::string& source) {
    qvtest::MonitorRecorder recorder;
    std::string error;
    if (!recorder.start(source, error)) {
        std::fprintf(stderr, "heard: %s\n", error.c_str());
        return 1;
    }
    std::printf("recording\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    recorder.stop();
    if (recorder.frame0_ns() < 0) {
        std::fprintf(stderr, "heard: the server sent no timing for the recording\n");
        return 1;
    }
    std::printf("frame0 %.3f\n", double(recorder.frame0_ns() + realtime_minus_steady_ns()) / 1e6);
    for (std::int64_t f : onsets(recorder.left()))
        std::printf("onset %lld\n", (long long)f);
    return 0;
}

int probe_clicks(const qvtest::TempDir& scratch, double seconds, const std::string& source,
                 bool verbose) {
    const std::string song = scratch.file("clicks.s3m");
    if (!s3m::save_s3m(click_song(), song)) {
        std::fprintf(stderr, "heard: cannot write %s\n", song.c_str());
        return 1;
    }
    // The show's side: when the row it reads turns into a click row.
    std::vector<std::int64_t> published;
    const auto play = [&](SoundPlayHandle handle) {
        const std::int64_t end = steady_ns() + std::int64_t(seconds * 1e9);
        int last_row = -1;
        std::int64_t last_poll = steady_ns();
        for (;;) {
            SoundPlayInfo info;
            if (int code = sound_get_play_info(handle, &info)) fail_kit("play information", code);
            const std::int64_t t = steady_ns();
            if (info.row != last_row) {
                if (last_row >= 0 && info.row % 2 == 0) published.push_back((last_poll + t) / 2);
                last_row = info.row;
            }
            last_poll = t;
            if (t > end) break;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    };
    qvtest::MonitorRecorder recorder;
    std::string device;
    if (!play_and_record(song, source, recorder, device, play)) return 1;

    const std::int64_t frame0 = recorder.frame0_ns();
    std::vector<std::int64_t> heard;
    for (std::int64_t f : onsets(recorder.left()))
        heard.push_back(frame0 + f * 1'000'000'000 / rate);

    // Each published click against the nearest heard one, within half the
    // distance between clicks.
    std::vector<double> errors, magnitudes;
    for (std::int64_t p : published) {
        auto it = std::lower_bound(heard.begin(), heard.end(), p);
        std::int64_t best = -1, best_distance = INT64_MAX;
        for (auto c : {it, it == heard.begin() ? it : it - 1}) {
            if (c == heard.end()) continue;
            if (std::llabs(p - *c) < best_distance) {
                best_distance = std::llabs(p - *c);
                best = *c;
            }
        }
        if (best < 0 || double(best_distance) > row_ms * 1e6) continue;
        const double ms = double(p - best) / 1e6;
        errors.push_back(ms);
        magnitudes.push_back(std::fabs(ms));
        if (verbose) std::printf("click %lld %lld %.3f\n", (long long)p, (long long)best, ms);
    }
    std::printf("heard: %zu clicks, %zu matched; error median %.1f ms, p95 %.1f ms (|error|); "
                "signed median %.1f ms; device %s\n",
                published.size(), errors.size(), percentile(magnitudes, 0.5),
                percentile(magnitudes, 0.95), percentile(errors, 0.5), device.c_str());
    return !published.empty() && errors.size() == published.size() ? 0 : 1;
}

// One channel holding a 1 kHz square tone for ever.
s3m::Song tone_song() {
    s3m::Song s;
    s.title = "tone";
    s.channels = 1;
    s3m::Instrument tone = s3m::square_wave("tone", 4800, rate / 1000);
    tone.c2_rate = rate;
    s.instruments.push_back(tone);
    s3m::Pattern p(1);
    s3m::Cell& c = p.at(0, 0);
    c.note = s3m::note(5, 0);
    c.instrument = 1;
    c.volume = 64;
    s.patterns.push_back(p);
    s.orders = {0};
    return s;
}

struct VolumeStep {
    std::int64_t ns; // when the show set it
    int volume;
};

int probe_volume(const qvtest::TempDir& scratch, double seconds, const std::string& source,
                 bool verbose) {
    constexpr int low = 16, high = 64;
    constexpr int step_ms = 400;
    const std::string song = scratch.file("tone.s3m");
    if (!s3m::save_s3m(tone_song(), song)) {
        std::fprintf(stderr, "heard: cannot write %s\n", song.c_str());
        return 1;
    }
    std::vector<VolumeStep> steps;
    const auto play = [&](SoundPlayHandle handle) {
        // The tone is heard first (a sink that was idle may take a
        // while to start), and settles at full volume, and the
        // recording's clock with it.
        const std::int64_t give_up = steady_ns() + 10'000'000'000;
        for (SoundPlayInfo info{}; info.played_ms <= 0 && steady_ns() < give_up;) {
            if (int code = sound_get_play_info(handle, &info)) fail_kit("play information", code);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const int count = std::max(2, int(seconds * 1000 / step_ms) / 2 * 2);
        for (int i = 0; i < count; ++i) {
            const int volume = i % 2 == 0 ? low : high;
            steps.push_back({steady_ns(), volume});
            if (int code = sound_set_master_volume(volume)) fail_kit("master volume", code);
            std::this_thread::sleep_for(std::chrono::milliseconds(step_ms));
        }
        // The show's closing ends low too.
        steps.push_back({steady_ns(), low});
        sound_set_master_volume(low);
        std::this_thread::sleep_for(std::chrono::milliseconds(step_ms));
    };
    qvtest::MonitorRecorder recorder;
    std::string device;
    if (!play_and_record(song, source, recorder, device, play)) return 1;

    // The level of each millisecond: its peak.
    const std::vector<std::int16_t> left = recorder.left();
    constexpr std::size_t window = rate / 1000;
    std::vector<int> level;
    for (std::size_t at = 0; at + window <= left.size(); at += window) {
        int peak = 0;
        for (std::size_t i = at; i < at + window; ++i)
            peak = std::max(peak, std::abs(int(left[i])));
        level.push_back(peak);
    }
    std::vector<int> sorted = level;
    std::sort(sorted.begin(), sorted.end());
    const int full = sorted.empty() ? 0 : sorted[sorted.size() * 9 / 10];
    const int halfway = full * (high + low) / (2 * high);
    const std::int64_t frame0 = recorder.frame0_ns();
    const auto ms_at = [&](std::int64_t ns) {
        return std::int64_t(double(ns - frame0) / 1e6); // the window that holds `ns`
    };
    std::vector<double> lags;
    for (const VolumeStep& s : steps) {
        const bool falling = s.volume == low;
        // Heard from the step on, and before the next one is.
        const std::int64_t from = std::max<std::int64_t>(ms_at(s.ns), 0);
        const std::int64_t to =
            std::min<std::int64_t>(ms_at(s.ns) + step_ms * 2, std::int64_t(level.size()));
        for (std::int64_t w = from; w < to; ++w) {
            const int v = level[std::size_t(w)];
            if (falling ? v < halfway : v > halfway) {
                const double heard_ns = double(frame0) + (double(w) + 0.5) * 1e6;
                lags.push_back((heard_ns - double(s.ns)) / 1e6);
                if (verbose)
                    std::printf("step %d at %lld: heard %.1f ms later\n", s.volume, (long long)s.ns,
                                lags.back());
                break;
            }
        }
    }
    std::printf("volume: %zu steps, %zu heard; lag median %.1f ms, p95 %.1f ms; device %s\n",
                steps.size(), lags.size(), percentile(lags, 0.5), percentile(lags, 0.95),
                device.c_str());
    return full > 0 && lags.size() == steps.size() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    double seconds = 10;
    std::string source = "out.monitor";
    bool verbose = false, volume = false, record = false;
    if (argc == 3 && !std::strcmp(argv[1], "--render")) return render_cost(argv[2]);
    if (argc == 3 && !std::strcmp(argv[1], "--write-song"))
        return s3m::save_s3m(click_song(), argv[2]) ? 0 : 1;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (!std::strcmp(argv[i], "--source") && i + 1 < argc) {
            source = argv[++i];
        } else if (!std::strcmp(argv[i], "--verbose")) {
            verbose = true;
        } else if (!std::strcmp(argv[i], "--volume")) {
            volume = true;
        } else if (!std::strcmp(argv[i], "--record")) {
            record = true;
        } else {
            std::fprintf(stderr, "usage: qv_heard_probe [--volume | --record] [--seconds S] "
                                 "[--source NAME] [--verbose]\n"
                                 "       qv_heard_probe --write-song FILE | --render MODULE\n");
            return 2;
        }
    }
    if (record) return record_clicks(seconds, source);
    qvtest::TempDir scratch;
    return volume ? probe_volume(scratch, seconds, source, verbose)
                  : probe_clicks(scratch, seconds, source, verbose);
}
