#include "platform/hosts/host.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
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

// A run that cannot be, whatever the show: a row each, looked at in order.
struct Refusal {
    bool (*applies)(const HostOptions& options, const HostKind& kind);
    const char* message;
};

constexpr Refusal refusals[] = {
    {[](const HostOptions& o, const HostKind&) { return o.record_size_given && o.record.empty(); },
     "--record-size needs --record"},
    {[](const HostOptions& o, const HostKind& k) {
         return !o.record.empty() && !k.allows.recording;
     },
     "--record needs --headless"},
    {[](const HostOptions& o, const HostKind& k) {
         return !o.script.empty() && !k.allows.scripted_input;
     },
     "--script needs --headless (a window takes its input from you)"},
    {[](const HostOptions& o, const HostKind& k) { return !o.audio_out.empty() && !k.allows.wav; },
     "--audio-out needs --headless"},
    {[](const HostOptions& o, const HostKind& k) { return o.watch && !k.rerun; },
     "--watch needs the window: a headless run ends by itself; run it again after a change"},
};

// One run of the program, as its steps build it up.
struct Run {
    int argc = 0;
    char** argv = nullptr;
    ShowEntry entry = nullptr;
    std::string program;
    HostOptions options;
    std::vector<char*> show_args;
    const HostKind* kind = nullptr;
    std::string start_dir; // the caller's folder, before --data moves us
    std::unique_ptr<ScriptSource> script;
    std::unique_ptr<ShowHost> host;
    std::unique_ptr<Recording> recording;
    std::unique_ptr<CaptureSink> capture;
};

// A step of the run: nothing to go on to the next, or the program's exit
// status.  Each part is made only when those before it were: a failure
// leaves with what was made closed by its own destructor, and the show
// unstarted.
using Step = std::optional<int> (*)(Run& run);

std::optional<int> read_options(Run& run) {
    std::string error;
    if (!parse_host_options(run.argc, run.argv, run.options, run.show_args, error)) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", run.program.c_str(), error.c_str(),
                     run.program.c_str());
        return 2;
    }
    if (run.options.help) {
        std::fputs(host_usage(run.program).c_str(), stdout);
        return 0;
    }
    if (run.options.version) {
        std::printf("%s %s\n", run.program.c_str(), QV_VERSION);
        return 0;
    }
    return {};
}

std::optional<int> choose_host(Run& run) {
    run.kind = &chosen_host(run.options);
    set_host_takes_parameters(run.kind->takes_parameters);
    for (const Refusal& r : refusals)
        if (r.applies(run.options, *run.kind)) return refuse(run.program, r.message);
    return {};
}

// Paths on the command line are the caller's, before --data moves us.
std::optional<int> take_paths(Run& run) {
    std::error_code cwd_error;
    run.start_dir = std::filesystem::current_path(cwd_error).string();
    run.options.capture = absolute(run.options.capture);
    run.options.audio_out = absolute(run.options.audio_out);
    run.options.record = absolute(run.options.record);
    return {};
}

std::optional<int> load_script_file(Run& run) {
    if (run.options.script.empty()) return {};
    std::vector<ScriptEvent> events;
    std::string error;
    if (!load_script(run.options.script, events, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    run.script = std::make_unique<ScriptSource>(std::move(events));
    return {};
}

// Before anything is opened or shown: a show that cannot be found ends here.
std::optional<int> enter_data_folder(Run& run) {
    if (run.options.data.empty() && show_archive.empty()) return {};
    std::string error;
    const std::string folder =
        find_data_folder({run.options.data, show_archive, run.start_dir, executable_path()}, error);
    if (folder.empty()) {
        std::fprintf(stderr, "%s: %s\n", run.program.c_str(), error.c_str());
        return run.options.data.empty() ? 1 : 2;
    }
    if (::chdir(folder.c_str()) != 0) return refuse(run.program, "cannot enter " + folder);
    return {};
}

std::optional<int> check_capture_folder(Run& run) {
    std::string error;
    if (!run.options.capture.empty() && !CaptureSink::check_folder(run.options.capture, error))
        return refuse(run.program, error);
    return {};
}

std::optional<int> check_start_point(Run& run) {
    if (run.options.start_at.empty()) return {};
    const ShowAuthoring& show = show_authoring();
    if (!show.check_start_point)
        return refuse(run.program, "--start-at: this show has no points to start at");
    std::string error;
    if (!show.check_start_point(run.options.start_at.c_str(), error))
        return refuse(run.program, "--start-at " + error);
    return {};
}

// The program started with --watch only watches; the show runs in a
// process of its own, started again after each change.
std::optional<int> rerun_on_watch(Run& run) {
    if (!run.options.watch || rerun_child()) return {};
    if (show_authoring().data_files.empty())
        return refuse(run.program, "--watch: this show names no files to watch");
    std::error_code cwd_error;
    const RerunStart rerun{std::vector<std::string>(run.argv, run.argv + run.argc), run.program,
                           run.start_dir, std::filesystem::current_path(cwd_error).string(),
                           show_authoring().data_files};
    return run.kind->rerun(rerun);
}

std::optional<int> open_host(Run& run) {
    mouse_set_installed(!run.options.no_mouse);
    const HostStart start{run.options, run.script ? run.script.get() : builtin_tour, run.program,
                          run.start_dir};
    int status = 2;
    std::string error;
    run.host = run.kind->open(start, status, error);
    if (!run.host) return refuse(run.program, error, status);
    return {};
}

std::optional<int> open_recording_file(Run& run) {
    if (run.options.record.empty()) return {};
    std::string error;
    run.recording = open_recording(run.options.record,
                                   RecordSize{run.options.record_width, run.options.record_height},
                                   sound_sample_rate(), error);
    if (!run.recording) return refuse(run.program, error);
    return {};
}

// Last, as it replaces an earlier capture in its folder.
std::optional<int> open_capture(Run& run) {
    if (run.options.capture.empty()) return {};
    std::string error;
    run.capture = std::make_unique<CaptureSink>();
    if (!run.capture->open(run.options.capture, error)) return refuse(run.program, error);
    return {};
}

// Everything is there: the running show takes the parts on.  Exit work
// runs last registered first: the show's own (sound) before the recording
// and the capture are finished and the host closed.
std::optional<int> run_show(Run& run) {
    Running& r = running();
    r.program = run.program;
    r.script = std::move(run.script);
    r.host = std::move(run.host);
    r.capture = std::move(run.capture);
    r.recording = std::move(run.recording);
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

    set_start_point(run.options.start_at);
    run.show_args.push_back(nullptr);
    const int exit_status = run.entry(int(run.show_args.size() - 1), run.show_args.data());
    if (run.options.watch) stay_until_rerun(run.program, show_authoring().data_files);
    run_exit_work();
    std::fflush(stdout);
    return exit_status;
}

// The run, in order.
constexpr Step steps[] = {
    &read_options,      &choose_host,          &take_paths,        &load_script_file,
    &enter_data_folder, &check_capture_folder, &check_start_point, &rerun_on_watch,
    &open_host,         &open_recording_file,  &open_capture,      &run_show,
};

} // namespace

void set_builtin_tour(InputSource* tour) {
    builtin_tour = tour;
}

void set_show_archive(const char* name) {
    show_archive = name ? name : "";
}

int run_host(int argc, char** argv, ShowEntry entry) {
    Run run;
    run.argc = argc;
    run.argv = argv;
    run.entry = entry;
    run.program = program_name(argc, argv);
    for (const Step step : steps)
        if (const std::optional<int> status = step(run)) return *status;
    return 0; // the last step always ends the run
}

} // namespace platform
