// The host that runs the emulated PC: a window (SDL2) or headless in virtual
// time.  It takes its own options off the command line, as GUI toolkits do,
// and hands the rest to the show's entry unchanged.
//
// A host is one class (a ShowHost, platform/hosts/show_host.h, with a HostKind below
// as its static `kind`) and one row in the options table
// (platform/hosts/host_options.cpp) that chooses it; run_host does the rest.
#pragma once

#include <memory>
#include <string>

#include "platform/hosts/show_host.h"
#include "platform/machine/input_source.h"
#include "platform/services/rerun.h"

namespace platform {

struct HostOptions;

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

// What run_host hands the host it opens.
struct HostStart {
    const HostOptions& options;
    InputSource* input;    // --script, else the built-in tour; may be null
    std::string program;   // the program's name, for messages and titles
    std::string start_dir; // the folder the program was started from, before --data
};

// A kind of host, as run_host needs to know it before and while opening it.
struct HostKind {
    // What a run on this host may ask for besides the show: input from a
    // script (--script), the music as a WAV file (--audio-out), a recording
    // (--record).  Each needs a host that runs in virtual time, as fast as
    // it can and the same every run.
    struct Allows {
        bool scripted_input = false;
        bool wav = false;
        bool recording = false;
    };
    Allows allows;
    // Sets the host up, and the sound kit and keyboard for it, without
    // starting it.  Null, with the exit status and one line in `error`, when
    // it cannot run the show.
    std::unique_ptr<ShowHost> (*open)(const HostStart& start, int& status, std::string& error);
    // --watch: runs the show in processes of its own, started again when its
    // files change (platform/services/rerun.h); null where a show cannot be watched
    // (a headless run ends by itself; the page is no process to start again).
    int (*rerun)(const RerunStart& start) = nullptr;
    // The person starts the program with parameters (a command line), so
    // that a hint naming one means something to them; the page has none
    // (what the show reads: platform/services/command_line.h).
    bool takes_parameters = true;
};

// The host of a run that chooses none, for a person in front of it: the
// window in the native program, the page in the web build.  That host's own
// file defines it, and each build compiles one of the two.
extern const HostKind& interactive_host;

} // namespace platform
