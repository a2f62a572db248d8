// The host's own command-line options, taken off the command line before the
// show sees it (as GUI toolkits do).  Bare and single-dash words reach the
// show unchanged and in order, argv[0] first; so do the word "--" and every
// word after it.  Any other word that starts with "--" must be a host option:
// a misspelled one is refused, naming the nearest.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct HostKind;

struct HostOptions {
    const HostKind* host = nullptr; // the host an option chose (--headless); see chosen_host
    std::string script;             // --script FILE
    std::string capture;            // --capture DIR
    std::string audio_out;          // --audio-out FILE
    std::string record;             // --record FILE; implies headless
    int record_width = 1440;
    int record_height = 1080;
    bool record_size_given = false; // --record-size WxH
    double max_time_s = 900;
    bool no_mouse = false;
    bool no_sound = false;
    std::string data;     // --data DIR; empty: the current folder
    std::string start_at; // --start-at POINT; empty: the beginning
    bool watch = false;   // --watch: start again when the show's files change
    bool fullscreen = false;
    int scale = 3; // window of 320N x 240N
    bool help = false;
    bool version = false;
};

// False with a one-line message in `error` for a bad host option (unknown,
// or a missing or malformed value).  `show_args` receives argv[0] and every argument that
// is not a host option; its pointers point into argv.
bool parse_host_options(int argc, char** argv, HostOptions& options, std::vector<char*>& show_args,
                        std::string& error);

// The option list for --help.
std::string host_usage(const std::string& program);

// Every host option in the order --help lists them: its name and, for one
// that takes a value, the value's name (null for a flag).
struct HostOptionName {
    const char* name;
    const char* value_name;
};
std::vector<HostOptionName> host_option_names();

// The host a run uses: the one an option chose; with none, headless for a
// recording (made in virtual time, as fast as the encoder goes) and the
// build's interactive host otherwise (a window, or the page).
const HostKind& chosen_host(const HostOptions& options);

} // namespace platform
