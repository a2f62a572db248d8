// The show's rerun (--watch), an authoring aid of the window host: the show
// starts again, at its --start-at point, whenever one of its files in the
// data folder changes (FileChanges, platform/files/file_changes.h: written,
// replaced, touched or removed; qvres pack writes a new archive beside the
// old one and renames it into place, so a half-written archive is never
// seen).
//
// The show's program-wide objects are made once per process by its entry,
// as in 1997, and a show can end anywhere (exit from deep inside a wait), so
// the honest restart is a new process.  The program started with --watch
// becomes the rerunner: it opens no window itself, runs the show as a child
// process (the same program with the same arguments, from the same folder),
// and on a change ends that child the way Ctrl+C would (sound stopped,
// window closed) and starts a fresh one.  Nothing of one run reaches the
// next.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct RerunStart {
    std::vector<std::string> args;  // the program's own argv, argv[0] first
    std::string program;            // for messages
    std::string start_dir;          // where the program was started: the child starts there
    std::string data_dir;           // the folder to watch
    std::vector<std::string> files; // the names in it that restart the show
};

// The rerunner (platform/hosts/window/rerun.cpp, which the web build leaves
// out: the page is no process to start again): runs the show until it is
// done with it.  Returns the program's exit status: 0 once the window is closed, 130 for Ctrl+C or
// SIGTERM, the show's own status when it cannot start at all (4: no
// display), 1 when the data folder cannot be watched.  A show that ends
// otherwise (its own end, or a fault such as a missing entry) is started
// again at the next change.
int rerun_on_change(const RerunStart& start);

// The show's side (platform/services/rerun_child.cpp, in every build).  The
// environment variable that names the rerunner, by its process id, to the
// show it runs.
extern const char* const rerun_variable;

// "a, b or c": the watched files in a message.
std::string listed_files(const std::vector<std::string>& names);

// Whether this process is a show that a rerunner runs.
bool rerun_child();

// Said by a rerun show that has come to its end: the window stays (in text
// mode) until it is closed, or until the rerunner starts the show again.
[[noreturn]] void stay_until_rerun(const std::string& program,
                                   const std::vector<std::string>& files);

} // namespace platform
