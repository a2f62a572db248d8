// Running a program for a test: arguments without a shell, standard input
// from /dev/null, standard output and error into files, exit status back.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace qvtest {

struct Child {
    pid_t pid = -1;
    std::string out_path, err_path;
};

// `env` entries ("NAME=value") replace or add to the test's own environment;
// "NAME" alone removes the variable.
inline Child spawn_child(const std::vector<std::string>& args, const std::string& out_path,
                         const std::string& err_path, const std::vector<std::string>& env = {},
                         const std::string& cwd = "") {
    Child c;
    c.out_path = out_path;
    c.err_path = err_path;
    auto name_of = [](const std::string& e) { return e.substr(0, e.find('=')); };
    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e) {
        bool replaced = false;
        for (const std::string& mine : env)
            replaced = replaced || name_of(mine) == name_of(*e);
        if (!replaced) env_strings.push_back(*e);
    }
    for (const std::string& e : env)
        if (e.find('=') != std::string::npos) env_strings.push_back(e);
    std::vector<char*> envp, argv;
    for (std::string& e : env_strings)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> arg_strings = args;
    for (std::string& a : arg_strings)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    if (posix_spawn(&c.pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) c.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return c;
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
        if (r < 0 || std::chrono::steady_clock::now() > end) {
            kill(c.pid, SIGKILL);
            waitpid(c.pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

struct RunResult {
    int status = -1;
    std::string out, err;
};

inline std::string read_text(const std::string& path) {
    const std::vector<std::uint8_t> bytes = read_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// A program's output as its lines, without their ends.
inline std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Standard output and error go to files in `scratch`; the child runs in
// `cwd` when one is given.
inline RunResult run_child(const std::vector<std::string>& args, const TempDir& scratch,
                           const std::vector<std::string>& env = {}, const std::string& cwd = "") {
    const Child c = spawn_child(args, scratch.file("stdout"), scratch.file("stderr"), env, cwd);
    RunResult r;
    r.status = wait_child(c);
    r.out = read_text(c.out_path);
    r.err = read_text(c.err_path);
    return r;
}

} // namespace qvtest
