// A private X server (Xvfb) for tests that open real windows, and the X
// clients (xdotool, import, xdpyinfo) run against it.
#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace qvtest {

class VirtualDisplay {
  public:
    // The server picks a free display number itself and says which once it
    // takes connections (-displayfd): tests running at once, or other
    // people's servers on the same machine, never share a display, as they
    // could when each test probed for a free number and then started its
    // server on it.
    explicit VirtualDisplay(const TempDir& scratch) : scratch_(scratch) {
        if (xvfb_path().empty()) return;
        const std::string said = scratch.file("xvfb.display");
        Spawn s;
        s.args = {xvfb_path(), "-displayfd",   "3",         "-screen",
                  "0",         "1280x1024x24", "-nolisten", "tcp"};
        s.folder = scratch.path().string();
        s.out_path = scratch.file("xvfb.out");
        s.err_path = scratch.file("xvfb.err");
        s.more_out = {{3, said}};
        server_ = spawn_child(s);
        if (server_.pid < 0) return;
        wait_until(
            [&] {
                const std::string text = read_text(said);
                if (text.find('\n') != std::string::npos) {
                    // Appended, not ":" + std::string: GCC 12 at -O3 takes that
                    // for an overlapping copy (-Wrestrict).
                    display_ = ":";
                    display_ += text.substr(0, text.find('\n'));
                    return true;
                }
                int status = 0;
                if (waitpid(server_.pid, &status, WNOHANG) == server_.pid) {
                    server_.pid = -1; // ended without a display
                    return true;
                }
                return false;
            },
            std::chrono::seconds(60));
    }
    ~VirtualDisplay() {
        if (server_.pid > 0) {
            kill(server_.pid, SIGTERM);
            wait_child(server_, std::chrono::seconds(10));
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N", or "" when no server could be started.
    const std::string& name() const { return display_; }
    std::string server_errors() const { return read_text(scratch_.file("xvfb.err")); }

    static std::string xvfb_path() { return find_program("Xvfb"); }

    // Runs an X client on this display, in the scratch folder.
    RunResult x(const std::string& program, std::vector<std::string> args) const {
        args.insert(args.begin(), find_program(program));
        return run_child(args, scratch_, {"DISPLAY=" + display_});
    }

  private:
    const TempDir& scratch_;
    Child server_;
    std::string display_;
};

} // namespace qvtest
