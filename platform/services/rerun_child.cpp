// The rerun show's side of --watch (platform/services/rerun.h), in every
// build: the web build has no rerunner, and a show there is never rerun.
#include "platform/services/rerun.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/machine/clock.h"

namespace platform {

const char* const rerun_variable = "QUORVANE_RERUNNER";

std::string listed_files(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return out;
}

bool rerun_child() {
    const char* rerunner = std::getenv(rerun_variable);
    return rerunner && std::to_string(::getppid()) == rerunner;
}

void stay_until_rerun(const std::string& program, const std::vector<std::string>& files) {
    std::fprintf(stderr,
                 "%s: the show has ended; it starts again when %s changes (close the window to "
                 "stop)\n",
                 program.c_str(), listed_files(files).c_str());
    std::fflush(stderr);
    // The window goes on answering (closing it ends the rerun with status
    // 0) and the rerunner's SIGTERM ends this show at the next turn.
    for (;;)
        idle();
}

} // namespace platform
