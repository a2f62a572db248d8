#include "platform/host.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/capture_sink.h"
#include "platform/frame_sink.h"
#include "platform/headless_host.h"
#include "platform/host_options.h"
#include "platform/interrupt_signal.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"
#include "platform/process.h"
#include "platform/script.h"
#include "platform/sound.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/web_host.h"
#else
#include "platform/record/recorder.h"
#include "platform/window_host.h"
#endif

#ifndef QV_VERSION
#define QV_VERSION "unknown"
#endif

namespace platform {

namespace {

InputSource* builtin_tour = nullptr;

// What lives as long as the show: the chosen host and the capture.  Program
// exit (from anywhere in the show) closes them through exit work.
struct Running {
    std::unique_ptr<ScriptSource> script;
    std::unique_ptr<HeadlessHost> headless;
#ifdef __EMSCRIPTEN__
    std::unique_ptr<WebHost> web;
#else
    std::unique_ptr<WindowHost> window;
    std::unique_ptr<Recorder> recorder;
#endif
    std::unique_ptr<CaptureSink> capture;
    std::string program;
};

Running& running() {
    static Running r;
    return r;
}

void finish_capture() {
    Running& r = running();
    if (!r.capture) return;
    remove_frame_sink(r.capture.get());
    std::string error;
    if (!r.capture->close(error)) std::fprintf(stderr, "%s\n", error.c_str());
    r.capture.reset();
}

#ifndef __EMSCRIPTEN__
// The recording ends where the show does: the music rendered up to now and
// the last picture held until then.  A recording that could not be written
// makes the run a failure, whatever the show's own status.
void finish_recording() {
    Running& r = running();
    if (!r.recorder) return;
    remove_frame_sink(r.recorder.get());
    sound_advance(now());
    sound_set_sample_sink(nullptr, nullptr);
    std::string error;
    const bool ok = r.recorder->finish(now(), error);
    r.recorder.reset();
    if (!ok) {
        std::fprintf(stderr, "%s: %s\n", r.program.c_str(), error.c_str());
        program_exit(1);
    }
}

#endif

void close_host() {
    Running& r = running();
    set_clock_host(nullptr);
#ifdef __EMSCRIPTEN__
    r.web.reset();
#else
    r.window.reset();
#endif
    r.headless.reset();
    r.script.reset();
}

std::string absolute(const std::string& path) {
    if (path.empty()) return path;
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(path, ec);
    return ec ? path : p.string();
}

std::string program_name(int argc, char** argv) {
    if (argc < 1 || !argv[0] || !*argv[0]) return "quorvane";
    return std::filesystem::path(argv[0]).filename().string();
}

// Status 2: a fault in how the program was started; the show has not run.
int refuse(const std::string& program, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
    return 2;
}

} // namespace

void set_builtin_tour(InputSource* tour) {
    builtin_tour = tour;
}

int run_host(int argc, char** argv, ShowEntry entry) {
    const std::string program = program_name(argc, argv);
    HostOptions options;
    std::vector<char*> show_args;
    std::string error;
    if (!parse_host_options(argc, argv, options, show_args, error)) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program.c_str(), error.c_str(),
                     program.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(host_usage(program).c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s %s\n", program.c_str(), QV_VERSION);
        return 0;
    }
    // A recording is made in virtual time, as fast as the encoder goes.
    if (!options.record.empty()) options.headless = true;
    if (options.record_size_given && options.record.empty())
        return refuse(program, "--record-size needs --record");
    if (!options.headless && !options.script.empty())
        return refuse(program, "--script needs --headless (a window takes its input from you)");
    if (!options.headless && !options.audio_out.empty())
        return refuse(program, "--audio-out needs --headless");

    // Paths on the command line are the caller's, before --data moves us.
    std::error_code cwd_error;
    const std::string start_dir = std::filesystem::current_path(cwd_error).string();
    options.capture = absolute(options.capture);
    options.audio_out = absolute(options.audio_out);
    options.record = absolute(options.record);

    Running& r = running();
    r.program = program;
    std::vector<ScriptEvent> events;
    if (!options.script.empty()) {
        if (!load_script(options.script, events, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
        r.script = std::make_unique<ScriptSource>(std::move(events));
    }
    if (!options.data.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_directory(options.data, ec))
            return refuse(program, "--data: no such folder: " + options.data);
        if (::chdir(options.data.c_str()) != 0)
            return refuse(program, "--data: cannot enter " + options.data);
    }
    if (!options.capture.empty()) {
        r.capture = std::make_unique<CaptureSink>();
        if (!r.capture->open(options.capture, error)) {
            r.capture.reset();
            return refuse(program, error);
        }
    }

    mouse_set_installed(!options.no_mouse);
    if (options.headless) {
        if (!sound_configure(SoundHostMode::headless,
                             options.audio_out.empty() ? nullptr : options.audio_out.c_str())) {
            r.capture.reset();
            return refuse(program, "--audio-out: cannot create " + options.audio_out);
        }
        if (!options.record.empty()) {
#ifdef __EMSCRIPTEN__
            r.capture.reset();
            return refuse(program, "--record: recording needs the native program (FFmpeg)");
#else
            r.recorder = std::make_unique<Recorder>();
            if (!r.recorder->open(options.record,
                                  RecordSize{options.record_width, options.record_height},
                                  sound_sample_rate(), error)) {
                r.recorder.reset();
                r.capture.reset();
                return refuse(program, error);
            }
            sound_set_sample_sink(&Recorder::sample_sink, r.recorder.get());
#endif
        }
        InputSource* input = r.script ? static_cast<InputSource*>(r.script.get()) : builtin_tour;
        const Ticks max_time = Ticks(std::llround(options.max_time_s * double(dot_clock_hz)));
        r.headless = std::make_unique<HeadlessHost>(input, max_time, program);
        r.headless->start();
        set_clock_host(r.headless.get());
    } else {
#ifdef __EMSCRIPTEN__
        r.web = WebHost::open(builtin_tour, error);
        if (!r.web) {
            r.capture.reset();
            std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
            return 4;
        }
        sound_configure(options.no_sound ? SoundHostMode::silent : SoundHostMode::windowed,
                        nullptr);
        set_clock_host(r.web.get());
    }
#else
        WindowOptions window;
        window.title = program;
        window.scale = options.scale;
        window.fullscreen = options.fullscreen;
        window.screenshot_dir = start_dir;
        r.window = WindowHost::open(window, error);
        if (!r.window) {
            r.capture.reset();
            std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
            return 4;
        }
        sound_configure(options.no_sound ? SoundHostMode::silent : SoundHostMode::windowed,
                        nullptr);
        keyboard_set_source(true);
        r.window->start();
        set_clock_host(r.window.get());
    }
#endif
    // Exit work runs last registered first: the show's own (sound) before
    // the recording and the capture are finished and the host closed.
    at_program_exit(&close_host);
    if (r.capture) {
        add_frame_sink(r.capture.get());
        at_program_exit(&finish_capture);
    }
#ifndef __EMSCRIPTEN__
    if (r.recorder) {
        add_frame_sink(r.recorder.get());
        at_program_exit(&finish_recording);
    }
#endif
    install_interrupt_handlers();

    show_args.push_back(nullptr);
    const int status = entry(int(show_args.size() - 1), show_args.data());
    run_exit_work();
    std::fflush(stdout);
    return status;
}

} // namespace platform
