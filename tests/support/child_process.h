// Running a program for a test, the one way every test does it: arguments
// without a shell, inside a folder the test owns, standard input from
// /dev/null (or a terminal the test holds), standard output and error into
// files, and the exit status back.  No child outlives its limit.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace qvtest {

struct Spawn {
    std::vector<std::string> args; // argv, argv[0] first
    std::string program;           // what runs; empty: args[0]
    std::string folder;            // the working folder: the test's own scratch folder
    std::string in_path = "/dev/null";
    std::string out_path, err_path;
    // More descriptors, opened for writing on these files (Xvfb's -displayfd).
    std::vector<std::pair<int, std::string>> more_out;
    // "NAME=value" replaces or adds to the test's own environment; "NAME"
    // alone removes the variable.
    std::vector<std::string> env;
};

struct Child {
    pid_t pid = -1;
    std::string out_path, err_path;
};

// The file-mode creation mask that the children started while it lives
// inherit (the test's own files are made under it too); the earlier mask
// comes back at its end.
class ScopedUmask {
  public:
    explicit ScopedUmask(mode_t mask) : earlier_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(earlier_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

  private:
    mode_t earlier_;
};

// The permission bits of a file (0 when it is not there).
inline mode_t file_mode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The full path of a program on PATH, or "".
inline std::string find_program(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
            return dir + "/" + program;
    return "";
}

inline Child spawn_child(const Spawn& s) {
    Child c;
    c.out_path = s.out_path;
    c.err_path = s.err_path;
    // A child with no folder of its own would write into whatever folder the
    // test runner started in.
    if (s.folder.empty() || s.args.empty()) return c;
    auto name_of = [](const std::string& e) { return e.substr(0, e.find('=')); };
    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e) {
        bool replaced = false;
        for (const std::string& mine : s.env)
            replaced = replaced || name_of(mine) == name_of(*e);
        if (!replaced) env_strings.push_back(*e);
    }
    for (const std::string& e : s.env)
        if (e.find('=') != std::string::npos) env_strings.push_back(e);
    std::vector<char*> envp, argv;
    for (std::string& e : env_strings)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> arg_strings = s.args;
    for (std::string& a : arg_strings)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string program = s.program.empty() ? s.args[0] : s.program;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, s.folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, s.in_path.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, s.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, s.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    for (const auto& [fd, path] : s.more_out)
        posix_spawn_file_actions_addopen(&actions, fd, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    if (posix_spawn(&c.pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        c.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return c;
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

// Exit status (0-255), 128 + signal for a killed child, or -1 when it had
// not ended within `limit` (it is killed then, so no test hangs).
inline int wait_child(const Child& c, std::chrono::seconds limit = std::chrono::seconds(120)) {
    if (c.pid < 0) return -1;
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(c.pid, &status, WNOHANG);
        if (r == c.pid) {
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
            return -1;
        }
        if (r < 0) return -1;
        if (std::chrono::steady_clock::now() > end) {
            kill(c.pid, SIGKILL);
            waitpid(c.pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

inline std::string read_text(const std::string& path) {
    const std::vector<std::uint8_t> bytes = read_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

struct RunResult {
    int status = -1;
    std::string out, err;
};

// Runs `args` inside `folder` to its end.  Standard output and error are
// kept in a folder of their own, so that `folder` holds only what the
// program made there.
inline RunResult run_child(const std::vector<std::string>& args, const TempDir& folder,
                           const std::vector<std::string>& env = {},
                           std::chrono::seconds limit = std::chrono::seconds(120),
                           const std::string& program = "") {
    const TempDir streams;
    Spawn s;
    s.args = args;
    s.program = program;
    s.folder = folder.path().string();
    s.out_path = streams.file("stdout");
    s.err_path = streams.file("stderr");
    s.env = env;
    const Child c = spawn_child(s);
    RunResult r;
    r.status = wait_child(c, limit);
    r.out = read_text(c.out_path);
    r.err = read_text(c.err_path);
    return r;
}

} // namespace qvtest
