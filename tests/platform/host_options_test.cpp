/*
 * Checks parse_host_options, which takes the host's own options out of argv and passes the rest to
 * the show with argv[0] first. It also checks the usage text built from the same options table.
 * The parse helper builds a writable argv, runs the parser and joins the show's words into one
 * string for comparison. The tests then cover defaults, which host a set of options chooses, value
 * and range checks, the suggestion named for a misspelt option, and that help lists every table
 * row in order while the parser accepts each one.
 */
#include "platform/hosts/host_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/hosts/headless_host.h"
#include "platform/hosts/host.h"
#include "platform/hosts/window/window_host.h"

using namespace platform;

namespace {

// One parse's outcome; show is filled only when the parse succeeded.
struct Parsed {
    bool ok = false;
    HostOptions options;
    std::string show; // the show's arguments after argv[0], space-separated
    std::string error;
};

// Prepends the program name, as a real argv has, and passes pointers into the strings of args. The
// show words handed back point into that same vector, so they are copied into Parsed.show before
// args goes out of scope.
Parsed parse(std::vector<std::string> args) {
    args.insert(args.begin(), "quorvane");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    Parsed p;
    std::vector<char*> show;
    // The return value decides ok; on failure error holds the message, and the show words are
    // ignored.
    p.ok = parse_host_options(int(argv.size()), argv.data(), p.options, show, p.error);
    if (p.ok) {
        EXPECT_FALSE(show.empty());
        EXPECT_EQ(show.front(), argv.front()); // argv[0] kept, the very pointer
        // Appended piece by piece: GCC 12 at -O3 takes "..." + std::string
        // for an overlapping copy (-Wrestrict).
        for (std::size_t i = 1; i < show.size(); ++i) {
            // Joined with single spaces, so the words -s and x become "-s x", and no show words
            // give "".
            if (i > 1) p.show += ' ';
            p.show += show[i];
        }
    }
    return p;
}

TEST(HostOptionsTest, DefaultsWithNoArguments) {
    const Parsed p = parse({});
    ASSERT_TRUE(p.ok);
    // With no options the window host is chosen, with a 900 s limit and scale 3.
    EXPECT_EQ(&chosen_host(p.options), &WindowHost::kind);
    EXPECT_EQ(p.options.max_time_s, 900);
    EXPECT_EQ(p.options.scale, 3);
    EXPECT_TRUE(p.options.script.empty() && p.options.capture.empty() && p.options.data.empty());
    EXPECT_EQ(p.show, "");
}

TEST(HostOptionsTest, ARecordingIsMadeHeadless) {
    // --record alone is enough to choose the headless host.
    const Parsed p = parse({"--record", "show.mp4"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(&chosen_host(p.options), &HeadlessHost::kind);
    // What each host allows besides the show: all three headless, none in
    // the window.
    const HostKind::Allows headless = HeadlessHost::kind.allows, window = WindowHost::kind.allows;
    EXPECT_TRUE(headless.scripted_input && headless.wav && headless.recording);
    EXPECT_FALSE(window.scripted_input || window.wav || window.recording);
}

TEST(HostOptionsTest, TakesEveryHostOptionOffAndLeavesTheRestInOrder) {
    // Host options are found anywhere before "--", in both the spaced and the = forms. The words
    // -s, x and a lone - stay with the show, in their order, and "--" itself is passed on as a
    // show word.
    const Parsed p = parse(
        {"-s",          "--headless", "--script",     "in.txt",    "x",          "--capture=out",
         "--audio-out", "a.wav",      "--max-time",   "12.5",      "--no-mouse", "--no-sound",
         "--data",      "d",          "--fullscreen", "--scale=5", "-",          "--",
         "y",           "--unknown",  "--headless"});
    ASSERT_TRUE(p.ok) << p.error;
    // After "--", words that look like options are the show's too.
    EXPECT_EQ(p.show, "-s x - -- y --unknown --headless");
    EXPECT_EQ(&chosen_host(p.options), &HeadlessHost::kind);
    EXPECT_EQ(p.options.script, "in.txt");
    EXPECT_EQ(p.options.capture, "out");
    EXPECT_EQ(p.options.audio_out, "a.wav");
    // The time limit takes a decimal number of seconds.
    EXPECT_DOUBLE_EQ(p.options.max_time_s, 12.5);
    EXPECT_TRUE(p.options.no_mouse);
    EXPECT_TRUE(p.options.no_sound);
    EXPECT_EQ(p.options.data, "d");
    EXPECT_TRUE(p.options.fullscreen);
    EXPECT_EQ(p.options.scale, 5);
    EXPECT_FALSE(p.options.help || p.options.version);
}

TEST(HostOptionsTest, HelpAndVersionAreFlags) {
    const Parsed p = parse({"--version", "--help"});
    ASSERT_TRUE(p.ok);
    EXPECT_TRUE(p.options.help);
    EXPECT_TRUE(p.options.version);
}

// The arguments after the program name, and the exact message the parser must give.
struct BadOption {
    std::vector<std::string> args;
    const char* error;
};

class HostOptionsBadTest : public ::testing::TestWithParam<BadOption> {};

// Each bad case must fail with exactly this message; show words are not compared, since the helper
// fills them only on success.
TEST_P(HostOptionsBadTest, IsRefusedWithAMessage) {
    const Parsed p = parse(GetParam().args);
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.error, GetParam().error);
}

// An empty value after = is refused. The time limit rejects zero, negatives, exponents, inf and
// trailing units, and the scale takes only whole numbers from 1 to 16. Unknown options name one
// table entry as a suggestion, for example --captrue gives --capture, --HELP gives --help, and
// ---headless gives --headless.
INSTANTIATE_TEST_SUITE_P(
    Options, HostOptionsBadTest,
    ::testing::Values(
        BadOption{{"--script"}, "--script needs a value (FILE)"},
        BadOption{{"--headless", "--capture"}, "--capture needs a value (DIR)"},
        BadOption{{"--script="}, "--script needs a non-empty value"},
        BadOption{{"--max-time", "0"}, "--max-time needs a number of seconds above 0, found '0'"},
        BadOption{{"--max-time", "-3"}, "--max-time needs a number of seconds above 0, found '-3'"},
        BadOption{{"--max-time", "1e3"},
                  "--max-time needs a number of seconds above 0, found '1e3'"},
        BadOption{{"--max-time=inf"}, "--max-time needs a number of seconds above 0, found 'inf'"},
        BadOption{{"--max-time", "5s"}, "--max-time needs a number of seconds above 0, found '5s'"},
        BadOption{{"--scale", "0"}, "--scale needs a whole number from 1 to 16, found '0'"},
        BadOption{{"--scale", "17"}, "--scale needs a whole number from 1 to 16, found '17'"},
        BadOption{{"--scale", "2.5"}, "--scale needs a whole number from 1 to 16, found '2.5'"},
        BadOption{{"--headless=yes"}, "--headless takes no value"},
        // A word that starts with -- and is no host option never reaches the
        // show: the nearest option is named, a slip being one or two edits.
        BadOption{{"--captrue", "out"}, "unknown option --captrue; did you mean --capture?"},
        BadOption{{"--headles"}, "unknown option --headles; did you mean --headless?"},
        BadOption{{"--data", "d", "--nosound"},
                  "unknown option --nosound; did you mean --no-sound?"},
        BadOption{{"--max_time=5"}, "unknown option --max_time; did you mean --max-time?"},
        BadOption{{"--record-szie", "1x1"},
                  "unknown option --record-szie; did you mean --record-size?"},
        BadOption{{"--scrip", "s.txt"}, "unknown option --scrip; did you mean --script?"},
        BadOption{{"--full"}, "unknown option --full; did you mean --fullscreen?"},
        BadOption{{"--HELP"}, "unknown option --HELP; did you mean --help?"},
        BadOption{{"-s", "--max-time-ish"},
                  "unknown option --max-time-ish; did you mean --max-time?"},
        BadOption{{"---headless"}, "unknown option ---headless; did you mean --headless?"}));

// The help follows the options table: every row has its line, in the
// table's order, and the parser knows every row.
TEST(HostOptionsTest, UsageListsEveryOption) {
    // The usage text opens with the program name it is given.
    const std::string usage = host_usage("quorvane");
    EXPECT_EQ(usage.rfind("Usage: quorvane [host options] [show arguments]\n", 0), 0u);
    const std::vector<HostOptionName> options = host_option_names();
    std::vector<std::string> rows;
    // Each row is searched for from just past the previous match, so a row listed out of order is
    // not found. The position moves on only when a row is found, so one missing row does not hide
    // the rows after it.
    std::size_t at = 0;
    for (const HostOptionName& o : options) {
        // A row is the name and its value name, for example "--scale N"; a flag is the name alone.
        const std::string row = o.value_name ? std::string(o.name) + " " + o.value_name : o.name;
        rows.push_back(row);
        // The leading newline and two spaces, with a space after, match only the start of an
        // indented line. This way --record is not found inside --record-size.
        const std::size_t line = usage.find("\n  " + row + " ", at);
        EXPECT_NE(line, std::string::npos) << row << " is not listed, or out of order";
        if (line != std::string::npos) at = line + 1;

        // Each option given alone: one that takes a value must fail and ask for it, and a flag
        // must succeed and leave no show words.
        const Parsed p = parse({o.name});
        if (o.value_name) {
            EXPECT_FALSE(p.ok) << o.name;
            EXPECT_EQ(p.error, std::string(o.name) + " needs a value (" + o.value_name + ")");
        } else {
            EXPECT_TRUE(p.ok) << o.name << ": " << p.error;
            EXPECT_EQ(p.show, "") << o.name;
        }
    }
    // The options people rely on stay in the table.
    for (const char* row :
         {"--headless", "--script FILE", "--capture DIR", "--audio-out FILE", "--record FILE",
          "--record-size WxH", "--max-time SECONDS", "--no-mouse", "--no-sound", "--data DIR",
          "--fullscreen", "--scale N", "--help", "--version"})
        EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end()) << row;
}

} // namespace
