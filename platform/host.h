// The host that runs the emulated PC: a window (SDL2) or headless in virtual
// time.  It takes its own options off the command line, as GUI toolkits do,
// and hands the rest to the show's entry unchanged.
#pragma once

#include "platform/input_source.h"

namespace platform {

using ShowEntry = int (*)(int argc, char** argv);

// Parses the host options, prepares the machine and the chosen host, runs
// `entry` with the remaining arguments (argv[0] kept) and shuts everything
// down.  Returns the process's exit status.
int run_host(int argc, char** argv, ShowEntry entry);

// The show's built-in tour: the headless host feeds it as input when no
// --script is given.  The show registers it before run_host.
void set_builtin_tour(InputSource* tour);

// The file that marks a folder as holding the show's files (its archive).
// With one set, the show starts in the folder data_folder.h finds; with none
// (a test show), in the current folder or --data's.  Set before run_host.
void set_show_archive(const char* name);

} // namespace platform
