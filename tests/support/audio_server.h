// A private PulseAudio server for tests, never the user's own: started with
// no default script (-n), its native socket, runtime and configuration
// folders in the test's scratch folder, null sinks whose monitors record
// what they play, any other modules a test names, no exit when idle, and no
// session bus (so it claims no name on the user's).  Stopped when the object
// goes, whatever the test did.
#pragma once

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_display.h"

namespace qvtest {

struct NullSink {
    std::string name;
    std::string description; // empty: the server's own
};

class AudioServer {
  public:
    explicit AudioServer(const TempDir& scratch, std::vector<NullSink> sinks = {{"out", ""}},
                         const std::vector<std::string>& modules = {})
        : scratch_(scratch), socket_(scratch.file("native")) {
        const std::string pulseaudio = find_program("pulseaudio");
        if (pulseaudio.empty()) return;
        std::filesystem::create_directories(scratch.path() / "runtime");
        std::vector<std::string> args = {pulseaudio,
                                         "-n",
                                         "--daemonize=no",
                                         "--exit-idle-time=-1",
                                         "--use-pid-file=no",
                                         "--log-target=stderr",
                                         "-L",
                                         "module-native-protocol-unix socket=" + socket_ +
                                             " auth-anonymous=1"};
        for (const NullSink& s : sinks) {
            std::string module = "module-null-sink sink_name=" + s.name + " rate=48000";
            if (!s.description.empty())
                module += " sink_properties=device.description=" + s.description;
            args.push_back("-L");
            args.push_back(module);
        }
        for (const std::string& m : modules) {
            args.push_back("-L");
            args.push_back(m);
        }
        Spawn spawn;
        spawn.args = args;
        spawn.folder = scratch.path().string();
        spawn.out_path = scratch.file("server.out");
        spawn.err_path = scratch.file("server.err");
        spawn.env = {"HOME=" + scratch.path().string(),
                     "XDG_RUNTIME_DIR=" + (scratch.path() / "runtime").string(),
                     "XDG_CONFIG_HOME=" + scratch.path().string(),
                     "DBUS_SESSION_BUS_ADDRESS",
                     "DISPLAY",
                     "PULSE_SERVER",
                     "LD_PRELOAD"};
        server_ = spawn_child(spawn);
        const bool answered =
            wait_until([&] { return !running() || client("pactl", {"info"}).status == 0; },
                       std::chrono::seconds(20));
        if (!answered) stop();
    }
    ~AudioServer() { stop(); }
    AudioServer(const AudioServer&) = delete;
    AudioServer& operator=(const AudioServer&) = delete;

    bool up() const { return server_.pid > 0; }
    // What a client needs in its environment to reach this server.
    std::string env() const { return "PULSE_SERVER=unix:" + socket_; }
    const std::string& socket() const { return socket_; }
    std::string log() const { return read_text(server_.err_path); }

    // Runs a client program (pactl) against this server to its end.
    RunResult client(const std::string& program, std::vector<std::string> args) const {
        args.insert(args.begin(), find_program(program));
        return run_child(args, scratch_, {env(), "LD_PRELOAD"});
    }

    // Starts parec recording `source` as raw 16-bit stereo at 48 kHz into
    // `path`, in `folder`; it ends with the server or when killed.
    Child record(const std::string& source, const std::string& path, const TempDir& folder) const {
        Spawn s;
        s.args = {find_program("parec"), "-d",           source,         "--raw",
                  "--format=s16le",      "--rate=48000", "--channels=2", path};
        s.folder = folder.path().string();
        s.out_path = folder.file(source + ".out");
        s.err_path = folder.file(source + ".err");
        s.env = {env(), "LD_PRELOAD"};
        return spawn_child(s);
    }

    // The server dies at once, as a crashed one would.
    void kill_now() {
        if (server_.pid <= 0) return;
        ::kill(server_.pid, SIGKILL);
        wait_child(server_, std::chrono::seconds(10));
        server_.pid = -1;
    }

    // wait_child ends it by force when it does not go within the limit.
    void stop() {
        if (server_.pid <= 0) return;
        ::kill(server_.pid, SIGTERM);
        wait_child(server_, std::chrono::seconds(10));
        server_.pid = -1;
    }

  private:
    // False once the server has ended (and then it is reaped and forgotten).
    bool running() {
        int status = 0;
        if (server_.pid > 0 && waitpid(server_.pid, &status, WNOHANG) == server_.pid)
            server_.pid = -1;
        return server_.pid > 0;
    }

    const TempDir& scratch_;
    std::string socket_;
    Child server_;
};

} // namespace qvtest
