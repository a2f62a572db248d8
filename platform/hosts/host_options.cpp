/*
 * Parses the host's own command-line options from a table of rows. Each row pairs a name and an
 * optional value with a function that stores it into HostOptions, and with a line of help.
 * parse_host_options walks argv once and sends values through their rows' apply functions. It
 * passes non-option words to the show and turns an unknown --word into an error naming the nearest
 * option. chosen_host then picks the host from the options. host_usage and host_option_names are
 * built from the same table, so help and listings follow its rows in order.
 */
#include "platform/hosts/host_options.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/hosts/headless_host.h"
#include "platform/hosts/host.h"
#include "platform/sinks/recording.h"

namespace platform {

namespace {

// One host option: its name, whether it takes a value, how it is stored, and
// its line in --help.  A new option is one more row; so is a new host, whose
// row stores its HostKind.
struct OptionSpec {
    const char* name;
    const char* value_name; // null: a flag
    // Stores the value ("" for a flag) into the options. A false return, with a message in the
    // error string, refuses the whole command line.
    bool (*apply)(HostOptions& o, const char* value, std::string& error);
    const char* help;
};

// Accepts only plain decimal digits, at most nine so strtol cannot overflow a long, then checks
// the range. For 1..16, "16" passes, "017" reads as 17 and fails, and "+3" and "" fail.
bool whole_number(const char* s, long lo, long hi, long& out) {
    if (!*s) return false;
    for (const char* p = s; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    if (std::strlen(s) > 9) return false;
    out = std::strtol(s, nullptr, 10);
    return out >= lo && out <= hi;
}

// A host's row: the option chooses that host.
template <const HostKind& kind> bool choose_host(HostOptions& o, const char*, std::string&) {
    // The template argument is the host's HostKind, so each host's row stores its own kind; a
    // later host option overwrites an earlier one.
    o.host = &kind;
    return true;
}

// Refuses an empty value such as --script=; the caller has already stored it, but the false return
// makes the whole parse fail.
bool not_empty(const char* v, const char* option, std::string& error) {
    if (*v) return true;
    error = std::string(option) + " needs a non-empty value";
    return false;
}

// Row order is the --help order, and it breaks ties in nearest_option: the first of equally near
// names wins.
const OptionSpec option_specs[] = {
    {"--headless", nullptr, choose_host<HeadlessHost::kind>,
     "run without a window, in virtual time, as fast as possible"},
    {"--script", "FILE",
     [](HostOptions& o, const char* v, std::string& e) {
         o.script = v;
         return not_empty(v, "--script", e);
     },
     "headless input: scripted mouse and keys"},
    {"--capture", "DIR",
     [](HostOptions& o, const char* v, std::string& e) {
         o.capture = v;
         return not_empty(v, "--capture", e);
     },
     "write every changed frame as DIR/NNNNNN.png, listed in DIR/frames.tsv"},
    {"--audio-out", "FILE",
     [](HostOptions& o, const char* v, std::string& e) {
         o.audio_out = v;
         return not_empty(v, "--audio-out", e);
     },
     "headless: write the music as a WAV file"},
    {"--record", "FILE",
     [](HostOptions& o, const char* v, std::string& e) {
         o.record = v;
         return not_empty(v, "--record", e);
     },
     "record the show and its music, headless: FILE.mp4 (H.264, AAC) or .webm (VP9, Opus)"},
    {"--record-size", "WxH",
     [](HostOptions& o, const char* v, std::string& e) {
         // parse_record_size fills size or explains the fault in e. record_size_given lets
         // run_host refuse a size given without --record.
         RecordSize size;
         if (!parse_record_size(v, size, e)) return false;
         o.record_width = size.width;
         o.record_height = size.height;
         o.record_size_given = true;
         return true;
     },
     "the recording's picture size (default 1440x1080), shown at 4:3"},
    {"--max-time", "SECONDS",
     [](HostOptions& o, const char* v, std::string& e) {
         char* end = nullptr;
         const double s = std::strtod(v, &end);
         // Digits and a point only: no signs, exponents, infinities or NaNs.
         const bool plain = *v && std::strspn(v, "0123456789.") == std::strlen(v);
         // end catches leftovers such as "1.2.3", where strtod stops at the second point. "0.5"
         // passes, "0" fails the above-zero test, and "20000000" fails the 1e7 cap.
         if (!plain || end == v || *end || !std::isfinite(s) || s <= 0 || s > 1e7) {
             e = std::string("--max-time needs a number of seconds above 0, found '") + v + "'";
             return false;
         }
         o.max_time_s = s;
         return true;
     },
     "headless: stop after this much show time (default 900), exit status 3"},
    {"--no-mouse", nullptr,
     [](HostOptions& o, const char*, std::string&) { return o.no_mouse = true; },
     "behave as a PC without a mouse driver"},
    {"--no-sound", nullptr,
     [](HostOptions& o, const char*, std::string&) { return o.no_sound = true; },
     "play the music on the silent device"},
    {"--data", "DIR",
     [](HostOptions& o, const char* v, std::string& e) {
         o.data = v;
         return not_empty(v, "--data", e);
     },
     "the folder that holds the show's files (default: the current one when it holds "
     "quorvane.res, else the installed one)"},
    {"--start-at", "POINT",
     [](HostOptions& o, const char* v, std::string& e) {
         o.start_at = v;
         return not_empty(v, "--start-at", e);
     },
     "start the show at POINT: slideN (slide2: a slide of the opening), menu, closing, "
     "logo, or ENTRY[:PAGE], a page of a menu text (features.txt:2); an authoring aid the "
     "1997 show did not have"},
    {"--watch", nullptr, [](HostOptions& o, const char*, std::string&) { return o.watch = true; },
     "window: start the show again (at --start-at's point) whenever its files in the data "
     "folder change"},
    {"--fullscreen", nullptr,
     [](HostOptions& o, const char*, std::string&) { return o.fullscreen = true; },
     "start in full screen"},
    {"--scale", "N",
     [](HostOptions& o, const char* v, std::string& e) {
         long n = 0;
         // The range follows the help's 320N x 240N: 16 gives a 5120 x 3840 window.
         if (!whole_number(v, 1, 16, n)) {
             e = std::string("--scale needs a whole number from 1 to 16, found '") + v + "'";
             return false;
         }
         o.scale = int(n);
         return true;
     },
     "window of 320N x 240N pixels (default 3)"},
    {"--help", nullptr, [](HostOptions& o, const char*, std::string&) { return o.help = true; },
     "print this help and exit"},
    {"--version", nullptr,
     [](HostOptions& o, const char*, std::string&) { return o.version = true; },
     "print the version and exit"},
};

// Exact, case-sensitive match on the part before any '='; null for anything else, single-dash
// words included.
const OptionSpec* find_option(std::string_view name) {
    for (const OptionSpec& spec : option_specs)
        if (name == spec.name) return &spec;
    return nullptr;
}

// How many single-character edits (insert, delete, replace, or swap two
// neighbours) turn a into b: a typing slip is one or two.
std::size_t edit_distance(std::string_view a, std::string_view b) {
    // d[i][j] holds the edits turning a's first i characters into b's first j; the first row and
    // column count pure deletions or insertions.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // A swap of neighbours costs one, so "--hedaless" is 1 from "--headless", not 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// The option a misspelled word most likely meant: the fewest edits away,
// the case of letters aside, a word that begins an option's name counting
// as one edit; the table's first of equals.
const char* nearest_option(std::string_view written) {
    std::string word(written);
    for (char& c : word)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    const char* best = option_specs[0].name;
    // Starting at SIZE_MAX lets the first row always take the lead.
    std::size_t best_distance = SIZE_MAX;
    for (const OptionSpec& spec : option_specs) {
        const std::string_view name = spec.name;
        std::size_t distance = edit_distance(word, name);
        // A prefix of three or more characters counts as distance 1. So "--sc", a prefix of both
        // --script and --scale, gets --script, the earlier row; the strict < below keeps the first
        // of equals.
        if (word.size() > 2 && name.substr(0, word.size()) == word) distance = 1;
        if (distance < best_distance) {
            best = spec.name;
            best_distance = distance;
        }
    }
    return best;
}

} // namespace

bool parse_host_options(int argc, char** argv, HostOptions& options, std::vector<char*>& show_args,
                        std::string& error) {
    show_args.clear();
    // show_args starts afresh with argv[0], so the show still sees its program name first.
    if (argc > 0) show_args.push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") { // it, and everything after it, is the show's as it stands
            show_args.insert(show_args.end(), argv + i, argv + argc);
            break;
        }
        // "--scale=4" splits into the name "--scale"; with no '=', npos makes the name the whole
        // word.
        const std::size_t eq = arg.find('=');
        const std::string_view name = arg.substr(0, eq);
        const OptionSpec* spec = find_option(name);
        if (!spec && name.substr(0, 2) == "--") {
            // A misspelled host option must not slip through to the show,
            // which would take it for a request for the sound set-up.
            error = "unknown option " + std::string(name) + "; did you mean " +
                    nearest_option(name) + "?";
            return false;
        }
        if (!spec) { // a bare or single-dash word: the show's
            show_args.push_back(argv[i]);
            continue;
        }
        // "--headless=1" is refused rather than having its value ignored.
        if (eq != std::string_view::npos && !spec->value_name) {
            error = std::string(spec->name) + " takes no value";
            return false;
        }
        const char* value = "";
        if (spec->value_name) {
            if (eq != std::string_view::npos) {
                // The value is everything after the first '=', so "--data=a=b" gives "a=b".
                value = argv[i] + eq + 1;
            } else if (i + 1 < argc) {
                // The next word is taken even if it starts with --: "--script --headless" reads
                // "--headless" as the file.
                value = argv[++i];
            } else {
                error = std::string(spec->name) + " needs a value (" + spec->value_name + ")";
                return false;
            }
        }
        // Options apply left to right, so a repeated option's last value wins.
        if (!spec->apply(options, value, error)) return false;
    }
    return true;
}

const HostKind& chosen_host(const HostOptions& options) {
    if (options.host) return *options.host;
    // With no host option given, --record alone picks the headless host; otherwise the interactive
    // one is used.
    return options.record.empty() ? interactive_host : HeadlessHost::kind;
}

std::string host_usage(const std::string& program) {
    std::string out = "Usage: " + program +
                      " [host options] [show arguments]\n\n"
                      "The show treats any argument as a request for the interactive sound "
                      "set-up.  A word that starts with -- and is no host option is refused; "
                      "after a word -- every word goes to the show as it stands.\n\nHost "
                      "options:\n";
    for (const OptionSpec& spec : option_specs) {
        std::string left = std::string("  ") + spec.name;
        if (spec.value_name) left += std::string(" ") + spec.value_name;
        // The name and value are padded to a 24-column field: "  --max-time SECONDS" is 20
        // characters and gets four spaces; a longer one gets two spaces after it instead.
        if (left.size() < 24)
            left.resize(24, ' ');
        else
            left += "  ";
        out += left + spec.help + "\n";
    }
    out += "\nWindow keys: Alt+Enter or F11 full screen, F12 screenshot into the current "
           "folder\n(into the pictures folder when that one cannot be written).\n";
    return out;
}

// Names and value names come in table order; value_name stays null for flags.
std::vector<HostOptionName> host_option_names() {
    std::vector<HostOptionName> names;
    for (const OptionSpec& spec : option_specs)
        names.push_back({spec.name, spec.value_name});
    return names;
}

} // namespace platform
