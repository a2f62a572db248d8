// Runs the real qvres for a test, inside the test's scratch folder: standard
// input from /dev/null, standard output and error into that folder's .out and
// .err, and back the exit status (128 + the signal when it was killed).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace qvtest {

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

inline Outcome qvres(const TempDir& dir, const std::vector<std::string>& args) {
    std::string out = dir.file(".out"), err = dir.file(".err");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addchdir_np(&fa, dir.path().c_str());
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> all = {"qvres"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    int status = -1;
    if (posix_spawn(&pid, QVRES_PATH, &fa, nullptr, argv.data(), environ) == 0) {
        waitpid(pid, &status, 0);
        status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&fa);
    const std::vector<std::uint8_t> o = read_bytes(out), e = read_bytes(err);
    return {status, std::string(o.begin(), o.end()), std::string(e.begin(), e.end())};
}

} // namespace qvtest
