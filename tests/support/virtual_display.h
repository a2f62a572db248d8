// A private X server (Xvfb) for tests that open a real window, on the first
// free display number, stopped when the object goes; and the helpers such
// tests share: finding a program, waiting for a condition.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/child_process.h"
#include "tests/support/temp_dir.h"

namespace qvtest {

// The full path of a program on PATH, or "".
inline std::string find_program(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
            return dir + "/" + program;
    return "";
}

// Polls `done` until it holds or `limit` passes; no timing is asserted, the
// limit only keeps a broken run from hanging.
template <class Done> bool wait_until(Done done, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class VirtualDisplay {
  public:
    explicit VirtualDisplay(const TempDir& scratch) : scratch_(scratch) {
        for (int n = 90; n < 140 && display_.empty(); ++n) {
            if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) ||
                std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
                continue;
            const std::string name = ":" + std::to_string(n);
            server_ =
                spawn_child({xvfb_path(), name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                            scratch.file("xvfb.out"), scratch.file("xvfb.err"));
            const bool up = wait_until(
                [&] {
                    int status = 0;
                    if (waitpid(server_.pid, &status, WNOHANG) == server_.pid) return true;
                    return x("xdpyinfo", {}, name).status == 0;
                },
                std::chrono::seconds(20));
            int status = 0;
            if (up && waitpid(server_.pid, &status, WNOHANG) == 0) {
                display_ = name;
            } else {
                kill(server_.pid, SIGKILL);
                waitpid(server_.pid, &status, 0);
                server_.pid = -1;
            }
        }
    }
    ~VirtualDisplay() {
        if (server_.pid > 0) {
            kill(server_.pid, SIGTERM);
            wait_child(server_, std::chrono::seconds(10));
        }
    }
    const std::string& name() const { return display_; }

    static std::string xvfb_path() { return find_program("Xvfb"); }

    // Runs an X client on this display.
    RunResult x(const std::string& program, std::vector<std::string> args,
                const std::string& display = "") const {
        args.insert(args.begin(), find_program(program));
        return run_child(args, scratch_, {"DISPLAY=" + (display.empty() ? display_ : display)});
    }

  private:
    const TempDir& scratch_;
    Child server_;
    std::string display_;
};

} // namespace qvtest
