#include "platform/hosts/host.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/hosts/host_options.h"
#include "platform/machine/mouse_driver.h"
#include "platform/machine/process.h"
#include "platform/services/authoring.h"
#include "platform/services/command_line.h"
#include "platform/services/data_folder.h"
#include "platform/services/interrupt_signal.h"
#include "platform/services/rerun.h"
#include "platform/services/script.h"
#include "platform/sinks/capture_sink.h"
#include "platform/sinks/frame_sink.h"
#include "platform/sinks/recording.h"
#include "platform/sound/sound_kit.h"

#ifndef QV_VERSION
#define QV_VERSION "unknown"
#endif

namespace platform {

namespace {

InputSource* builtin_tour = nullptr;
std::string show_archive;

// What lives as long as the show: the chosen host, its input, the capture and
// the recording.  Program exit (from anywhere in the show) closes them
// through exit work.
struct Running {
    std::unique_ptr<ScriptSource> script;
    std::unique_ptr<ShowHost> host;
    std::unique_ptr<CaptureSink> capture;
    std::unique_ptr<Recording> recording;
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

void record_samples(const std::int16_t* interleaved_stereo, std::size_t frames, void* recording) {
    static_cast<Recording*>(recording)->samples(interleaved_stereo, frames);
}

// The recording ends where the show does: the music rendered up to now and
// the last picture held until then.  A recording that could not be written
// makes the run a failure, whatever the show's own status.
void finish_recording() {
    Running& r = running();
    if (!r.recording) return;
    remove_frame_sink(r.recording.get());
    sound_advance(now());
    sound_set_sample_sink(nullptr, nullptr);
    std::string error;
    const bool ok = r.recording->finish(now(), error);
    r.recording.reset();
    if (!ok) {
        std::fprintf(stderr, "%s: %s\n", r.program.c_str(), error.c_str());
        program_exit(1);
    }
}

void close_host() {
    Running& r = running();
    set_clock_host(nullptr);
    r.host.reset();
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
int refuse(const std::string& program, const std::string& message, int status = 2) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
    return status;
}

} // namespace

void set_builtin_tour(InputSource* tour) {
    builtin_tour = tour;
}

void set_show_archive(const char* name) {
    show_archive = name ? name : "";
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
    const HostKind& kind = chosen_host(options);
    set_host_takes_parameters(kind.takes_parameters);
    if (options.record_size_given && options.record.empty())
        return refuse(program, "--record-size needs --record");
    if (!kind.virtual_time && !options.record.empty())
        return refuse(program, "--record needs --headless");
    if (!kind.virtual_time && !options.script.empty())
        return refuse(program, "--script needs --headless (a window takes its input from you)");
    if (!kind.virtual_time && !options.audio_out.empty())
        return refuse(program, "--audio-out needs --headless");
    if (!kind.rerun && options.watch)
        return refuse(program, "--watch needs the window: a headless run ends by itself; run it "
                               "again after a change");

    // Paths on the command line are the caller's, before --data moves us.
    std::error_code cwd_error;
    const std::string start_dir = std::filesystem::current_path(cwd_error).string();
    options.capture = absolute(options.capture);
    options.audio_out = absolute(options.audio_out);
    options.record = absolute(options.record);

    // The parts, each made only when those before it were: a failure leaves
    // with what was made closed by its own destructor, and the show unstarted.
    std::unique_ptr<ScriptSource> script;
    if (!options.script.empty()) {
        std::vector<ScriptEvent> events;
        if (!load_script(options.script, events, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
        script = std::make_unique<ScriptSource>(std::move(events));
    }
    // Before anything is opened or shown: a show that cannot be found ends here.
    if (!options.data.empty() || !show_archive.empty()) {
        const std::string folder =
            find_data_folder({options.data, show_archive, start_dir, executable_path()}, error);
        if (folder.empty()) {
            std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
            return options.data.empty() ? 1 : 2;
        }
        if (::chdir(folder.c_str()) != 0) return refuse(program, "cannot enter " + folder);
    }
    if (!options.capture.empty() && !CaptureSink::check_folder(options.capture, error))
        return refuse(program, error);
    if (!options.start_at.empty()) {
        const ShowAuthoring& show = show_authoring();
        if (!show.check_start_point)
            return refuse(program, "--start-at: this show has no points to start at");
        if (!show.check_start_point(options.start_at.c_str(), error))
            return refuse(program, "--start-at " + error);
    }
    // The program started with --watch only watches; the show runs in a
    // process of its own, started again after each change.
    if (options.watch && !rerun_child()) {
        if (show_authoring().data_files.empty())
            return refuse(program, "--watch: this show names no files to watch");
        RerunStart watch{std::vector<std::string>(argv, argv + argc), program, start_dir,
                         std::filesystem::current_path(cwd_error).string(),
                         show_authoring().data_files};
        return kind.rerun(watch);
    }
    mouse_set_installed(!options.no_mouse);
    const HostStart start{options, script ? script.get() : builtin_tour, program, start_dir};
    int status = 2;
    std::unique_ptr<ShowHost> host = kind.open(start, status, error);
    if (!host) return refuse(program, error, status);
    std::unique_ptr<Recording> recording;
    if (!options.record.empty()) {
        recording =
            open_recording(options.record, RecordSize{options.record_width, options.record_height},
                           sound_sample_rate(), error);
        if (!recording) return refuse(program, error);
    }
    // Last, as it replaces an earlier capture in its folder.
    std::unique_ptr<CaptureSink> capture;
    if (!options.capture.empty()) {
        capture = std::make_unique<CaptureSink>();
        if (!capture->open(options.capture, error)) return refuse(program, error);
    }

    // Everything is there: the running show takes the parts on.  Exit work
    // runs last registered first: the show's own (sound) before the
    // recording and the capture are finished and the host closed.
    Running& r = running();
    r.program = program;
    r.script = std::move(script);
    r.host = std::move(host);
    r.capture = std::move(capture);
    r.recording = std::move(recording);
    if (r.recording) sound_set_sample_sink(&record_samples, r.recording.get());
    r.host->start();
    set_clock_host(r.host.get());
    at_program_exit(&close_host);
    if (r.capture) {
        add_frame_sink(r.capture.get());
        at_program_exit(&finish_capture);
    }
    if (r.recording) {
        add_frame_sink(r.recording.get());
        at_program_exit(&finish_recording);
    }
    install_interrupt_handlers();

    set_start_point(options.start_at);
    show_args.push_back(nullptr);
    const int exit_status = entry(int(show_args.size() - 1), show_args.data());
    if (options.watch) stay_until_rerun(program, show_authoring().data_files);
    run_exit_work();
    std::fflush(stdout);
    return exit_status;
}

} // namespace platform
