// The watched show's side of --watch (platform/services/watch.h), in every build:
// the web build has no watcher, and a show there is never a watched one.
#include "platform/services/watch.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/machine/clock.h"

namespace platform {

const char* const watcher_variable = "QUORVANE_WATCHER";

std::string listed_files(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return out;
}

bool watched_show() {
    const char* watcher = std::getenv(watcher_variable);
    return watcher && std::to_string(::getppid()) == watcher;
}

void stay_until_watcher_restarts(const std::string& program,
                                 const std::vector<std::string>& files) {
    std::fprintf(stderr,
                 "%s: the show has ended; it starts again when %s changes (close the window to "
                 "stop)\n",
                 program.c_str(), listed_files(files).c_str());
    std::fflush(stderr);
    // The window goes on answering (closing it ends the watch with status
    // 0) and the watcher's SIGTERM ends this show at the next turn.
    for (;;)
        idle();
}

} // namespace platform
