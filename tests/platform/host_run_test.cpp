// The host as a whole: the trial show run headless through run_host, as the
// show itself will be, and checked from outside (status, output, captures).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "platform/files/png_file.h"
#include "platform/machine/clock.h"
#include "platform/machine/vga.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wav_file.h"
#include "trial_picture.h"

using namespace qvtest;

namespace {

// Path of the trial program, fixed at build time through the QV_TRIAL macro.
const std::string trial = QV_TRIAL;

// Events at 600 to 1000 ms: a move and a left click at 100,50, a move beyond the mode's range, key
// 65, and a right click. Text after # is a comment.
const char* const script_text = "# the trial, start to end\n"
                                "600 move 100 50\n"
                                "700 click left\n"
                                "800 move 400 300   # past the range: clamped\n"
                                "900 key 65\n"
                                "1000 click right\n";

// What the trial prints on that run: its arguments, ready, the left click at 100,50, the key, then
// done. The move beyond the range gives no line of its own.
const char* const trial_output = "args: -s\nready\nleft 100 50\nkey 65\ntrial: done\n";

// Uses getline, so a final newline adds no empty entry.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Sorted, so comparisons do not depend on the order in which the directory is read.
std::vector<std::string> file_names(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Writes the script into scratch and runs the trial headless, with -s left for the show and frames
// captured into capture. run_child is given scratch as well.
RunResult run_scripted(const TempDir& scratch, const std::string& capture) {
    const std::string script = scratch.write("input.txt", script_text);
    return run_child({trial, "--headless", "-s", "--script", script, "--capture", capture},
                     scratch);
}

// Frame n of mode 13h ends at line 415 of its frame, 449 lines of 800 dots.
std::int64_t frame_ms(std::int64_t n) {
    // Frame 1 ends at 415 * 800 = 332000 ticks, and each later frame one frame of 359200 ticks
    // after it. The index rows give these as 13, 27 and 41 ms for frames 1 to 3.
    return platform::ticks_to_ms((n - 1) * 449 * 800 + 415 * 800);
}

TEST(HostRunTest, ScriptedRunWritesEveryChangedFrame) {
    TempDir scratch;
    // Two folder levels that do not exist yet; the run must make both.
    const std::filesystem::path capture = scratch.path() / "new" / "frames";
    const RunResult r = run_scripted(scratch, capture.string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, trial_output);
    EXPECT_EQ(r.err, "");

    const std::string index = read_text((capture / "frames.tsv").string());
    const std::vector<std::string> lines = split_lines(index);
    // Needs the header and at least 34 frame rows.
    ASSERT_GE(lines.size(), 35u);
    EXPECT_EQ(lines[0], "frame\ttime_ms\tmode\torder\trow");
    // 74 characters are the header (29) and three rows of 15, compared byte for byte, tabs
    // included.
    EXPECT_EQ(index.substr(0, 74), "frame\ttime_ms\tmode\torder\trow\n"
                                   "1\t13\t13h\t-1\t-1\n2\t27\t13h\t-1\t-1\n3\t41\t13h\t-1\t-1\n");

    // One PNG per line, named after its frame, and nothing else.
    std::vector<std::string> expected_names = {"frames.tsv"};
    std::int64_t previous = 0;
    // Each row must parse as five tab-separated fields and equal its own rebuilding with the
    // expected time, 13h, and -1 for order and row. Frame numbers rise strictly but may skip,
    // since only changed frames are written.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        long long frame = 0, ms = 0;
        char mode[8] = {};
        int order = 0, row = 0;
        ASSERT_EQ(std::sscanf(lines[i].c_str(), "%lld\t%lld\t%7s\t%d\t%d", &frame, &ms, mode,
                              &order, &row),
                  5)
            << lines[i];
        EXPECT_EQ(lines[i],
                  std::to_string(frame) + "\t" + std::to_string(frame_ms(frame)) + "\t13h\t-1\t-1");
        EXPECT_GT(frame, previous);
        previous = frame;
        char name[16];
        // Padded to six digits, so frame 7 is 000007.png.
        std::snprintf(name, sizeof name, "%06lld.png", frame);
        expected_names.push_back(name);
    }
    std::sort(expected_names.begin(), expected_names.end());
    // The folder holds frames.tsv and one PNG per row, nothing more.
    EXPECT_EQ(file_names(capture), expected_names);

    // The fade: frames 1 to 32 each show one step of the palette, written
    // as 8-bit levels (v << 2) | (v >> 4).
    for (int step : {1, 16, 32}) {
        char name[16];
        std::snprintf(name, sizeof name, "%06d.png", step);
        platform::IndexedPng png;
        std::string error;
        ASSERT_TRUE(platform::read_indexed_png((capture / name).string(), png, error)) << error;
        ASSERT_EQ(png.width, 320);
        ASSERT_EQ(png.height, 200);
        ASSERT_EQ(png.palette.size(), 768u);
        for (int i = 0; i < 256; ++i) {
            std::uint8_t rgb[3];
            trial::levels(i, rgb);
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(png.palette[std::size_t(i * 3 + c)],
                          platform::dac_to_8bit(std::uint8_t(rgb[c] * step / 32)))
                    << name << " colour " << i;
        }
        // Every 7th row and every 3rd column is compared against the trial's own pattern.
        for (int y = 0; y < 200; y += 7)
            for (int x = 0; x < 320; x += 3)
                ASSERT_EQ(png.pixels[std::size_t(y * 320 + x)], trial::colour_at(x, y));
    }
}

// Two runs in separate folders must print the same output and write the same capture files byte
// for byte.
TEST(HostRunTest, TwoRunsGiveTheSameFramesBitForBit) {
    TempDir first, second;
    const RunResult a = run_scripted(first, first.file("cap"));
    const RunResult b = run_scripted(second, second.file("cap"));
    ASSERT_EQ(a.status, 0);
    ASSERT_EQ(b.status, 0);
    EXPECT_EQ(a.out, b.out);
    const std::vector<std::string> names = file_names(first.file("cap"));
    ASSERT_EQ(names, file_names(second.file("cap")));
    for (const std::string& name : names)
        EXPECT_EQ(read_bytes(first.file("cap/" + name)), read_bytes(second.file("cap/" + name)))
            << name;
}

TEST(HostRunTest, TimeLimitEndsTheShowWithStatus3AndWritesTheSound) {
    TempDir scratch;
    // The limit stops the trial after 2 s of show time with status 3, so only the lines printed
    // before then appear.
    const RunResult r = run_child(
        {trial, "--max-time", "2", "--headless", "--audio-out", scratch.file("music.wav")},
        scratch);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "args:\nready\n");
    EXPECT_EQ(r.err, "qv_trial: stopped after 2.000 s of show time (--max-time)\n");
    // Finished: the sizes in its header are what the file holds.
    Wav wav;
    std::string error;
    ASSERT_TRUE(read_wav(scratch.file("music.wav"), wav, error)) << error;
    EXPECT_EQ(wav.rate, 48000);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_GT(wav.data_size, 0u);
    // The WAV header must describe the finished file even after a time-limit exit: the data size
    // equals the file size minus the data offset.
    EXPECT_EQ(wav.data_size, wav.file_size - wav.data_offset);
}

TEST(HostRunTest, NoMouseIsAPcWithoutADriver) {
    TempDir scratch;
    // --no-mouse makes the machine answer as one with no driver, so the trial's own mouse check
    // fails with status 255.
    const RunResult r = run_child({trial, "--headless", "--no-mouse"}, scratch);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "\n\nYou need a >MOUSE< to run this !!!\n\n");
}

TEST(HostRunTest, ShowArgumentsArriveUnchangedAndDataIsEntered) {
    TempDir scratch;
    const std::string script = scratch.write("s.txt", "1000 click right\n");
    std::filesystem::create_directory(scratch.file("data"));
    // Host options mixed among the show's words, in both forms. --data becomes the show's working
    // folder, as its "where:" line shows, while the relative capture folder rel lands in scratch.
    const RunResult r =
        run_child({trial, "-s", "--headless", "--data", scratch.file("data"), "--script=" + script,
                   "where", "anything", "--capture", "rel", "--", "--no-such-option"},
                  scratch);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = split_lines(r.out);
    ASSERT_GE(lines.size(), 2u) << r.out;
    // After "--" even a word that looks like an option is the show's.
    EXPECT_EQ(lines[0], "args: -s where anything -- --no-such-option");
    // The show runs inside --data...
    EXPECT_EQ(lines[1], "where: " + scratch.file("data"));
    // ...but a relative --capture is the caller's, not inside --data.
    EXPECT_FALSE(std::filesystem::exists(scratch.file("data/rel")));
    const std::vector<std::string> index = split_lines(read_text(scratch.file("rel/frames.tsv")));
    ASSERT_GE(index.size(), 2u);
    EXPECT_EQ(index[0], "frame\ttime_ms\tmode\torder\trow");
    EXPECT_TRUE(std::filesystem::exists(scratch.file("rel/000001.png")));
}

// The arguments after the trial's path, the expected exit status, and the exact standard error.
struct Refusal {
    std::vector<std::string> args;
    int status;
    std::string err; // "@" stands for the scratch folder
};

class HostRefusalTest : public ::testing::TestWithParam<Refusal> {};

// Refused before the show starts: the message, the status, nothing on
// standard output and nothing made (no capture folder, no WAV file).
TEST_P(HostRefusalTest, SaysWhatIsWrongAndStops) {
    TempDir scratch;
    scratch.write("a-file", "x");
    scratch.write("bad.txt", "0 move 1 1\n\n20 jump left\n");
    // Replaces each @ in turn with the scratch folder's path.
    auto expand = [&](std::string s) {
        for (std::size_t at; (at = s.find('@')) != std::string::npos;)
            s.replace(at, 1, scratch.path().string());
        return s;
    };
    std::vector<std::string> args = {trial};
    for (const std::string& a : GetParam().args)
        args.push_back(expand(a));
    // The display variables are named to run_child, so the window case finds no display to open.
    const RunResult r = run_child(args, scratch, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_EQ(r.err, expand(GetParam().err));
    EXPECT_EQ(r.out, "");
    // Only the two files made above remain: no capture folder, no WAV file, nothing else.
    EXPECT_EQ(file_names(scratch.path()), (std::vector<std::string>{"a-file", "bad.txt"}));
}

INSTANTIATE_TEST_SUITE_P(
    Starts, HostRefusalTest,
    ::testing::Values(
        Refusal{
            {"--headless", "--data", "@/none"}, 2, "qv_trial: --data: no such folder: @/none\n"},
        Refusal{{"--headless", "--capture", "@/a-file"},
                2,
                "qv_trial: --capture: cannot create the folder @/a-file: Not a directory\n"},
        Refusal{{"--headless", "--audio-out", "@/none/x.wav"},
                2,
                "qv_trial: --audio-out: cannot create @/none/x.wav\n"},
        Refusal{{"--scale", "0"},
                2,
                "qv_trial: --scale needs a whole number from 1 to 16, found '0'\n"
                "Try 'qv_trial --help'.\n"},
        // A misspelled option neither runs the show nor makes the capture.
        Refusal{{"--headless", "--captrue", "@/cap"},
                2,
                "qv_trial: unknown option --captrue; did you mean --capture?\n"
                "Try 'qv_trial --help'.\n"},
        Refusal{{"--headless", "--no-such-option"},
                2,
                "qv_trial: unknown option --no-such-option; did you mean --no-sound?\n"
                "Try 'qv_trial --help'.\n"},
        // A headless run ends by itself: there is nothing to watch for.
        Refusal{{"--headless", "--watch", "--capture", "@/cap"},
                2,
                "qv_trial: --watch needs the window: a headless run ends by itself; run it again "
                "after a change\n"},
        Refusal{{"--watch"}, 2, "qv_trial: --watch: this show names no files to watch\n"},
        Refusal{{"--start-at", "menu"},
                2,
                "qv_trial: --start-at: this show has no points to start at\n"},
        Refusal{{"--script", "@/a-file"},
                2,
                "qv_trial: --script needs --headless (a window takes its input from you)\n"},
        Refusal{{"--audio-out", "@/x.wav"}, 2, "qv_trial: --audio-out needs --headless\n"},
        Refusal{{"--headless", "--script", "@/none.txt"},
                2,
                "script: cannot open @/none.txt: No such file or directory\n"},
        Refusal{{"--headless", "--script", "@/bad.txt", "--capture", "@/cap"},
                2,
                "script:3: unknown event 'jump' (move, press, release, click or key)\n"},
        Refusal{{"x"},
                4,
                "qv_trial: no display to open a window on (x11 not available); use --headless "
                "to run without one\n"}));

// A capture into the folder of an earlier one replaces it: every frame
// listed is there and nothing else, however many frames the earlier run wrote.
TEST(HostRunTest, ACaptureReplacesAnEarlierOne) {
    TempDir scratch;
    const std::string capture = scratch.file("cap");
    std::filesystem::create_directory(capture);
    // Leftovers that include a frame number the run may not reach and a seven-digit name, all
    // holding text. Each must be gone or rewritten.
    for (const char* old : {"000001.png", "000999.png", "1234567.png", "frames.tsv"})
        scratch.write(std::string("cap/") + old, "from an earlier run");
    const RunResult r = run_scripted(scratch, capture);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = split_lines(read_text(capture + "/frames.tsv"));
    ASSERT_GE(lines.size(), 2u);
    std::vector<std::string> expected = {"frames.tsv"};
    for (std::size_t i = 1; i < lines.size(); ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%06lld.png", std::stoll(lines[i]));
        expected.push_back(name);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(file_names(capture), expected);
    // Frame 1 is rewritten, not kept from the earlier run.
    EXPECT_NE(read_text(capture + "/000001.png"), "from an earlier run");
}

// The capture's frames and index and the WAV file get the mode the umask
// leaves of 0666, as any program's files do.
TEST(HostRunTest, FilesItWritesHonourTheUmask) {
    // Each umask clears bits from 0666: 022 gives 0644, 027 gives 0640 and 002 gives 0664.
    const struct { mode_t umask, mode; } cases[] = {{022, 0644}, {027, 0640}, {002, 0664}};
    for (const auto& c : cases) {
        TempDir scratch;
        RunResult r;
        {
            // The mask is set only for the block around the child's start, so the child inherits
            // it and the scope ends with the block.
            const ScopedUmask mask(c.umask);
            r = run_child({trial, "--headless", "--max-time", "0.5", "--capture",
                           scratch.file("cap"), "--audio-out", scratch.file("music.wav")},
                          scratch);
        }
        // Half a second of show time writes the index, frame 1 and the WAV before the limit stops
        // the run with status 3.
        ASSERT_EQ(r.status, 3) << r.err;
        for (const char* file : {"cap/frames.tsv", "cap/000001.png", "music.wav"})
            EXPECT_EQ(file_mode(scratch.file(file)), c.mode)
                << file << " under umask 0" << std::oct << c.umask;
    }
}

// What a capture folder may not hold: anything that is not a regular file
// named as a capture's are.  Refused before the show starts, status 2, and
// nothing in the folder is touched, the earlier capture's files included.
struct ForeignEntry {
    const char* name;
    enum Kind { file, folder, link } kind;
    // The word the message puts before the name: "" for a file, "the folder " or "the link ".
    const char* what; // as the message names it
};

class CaptureFolderTest : public ::testing::TestWithParam<ForeignEntry> {};

TEST_P(CaptureFolderTest, HoldingAnythingButACaptureIsRefused) {
    TempDir scratch;
    const std::string capture = scratch.file("cap");
    std::filesystem::create_directory(capture);
    scratch.write("cap/000001.png", "earlier frame");
    scratch.write("cap/frames.tsv", "earlier index");
    const std::string outside = scratch.write("outside.png", "not the capture's");
    const ForeignEntry& e = GetParam();
    const std::string path = capture + "/" + e.name;
    if (e.kind == ForeignEntry::file) scratch.write(std::string("cap/") + e.name, "mine");
    if (e.kind == ForeignEntry::folder) std::filesystem::create_directory(path);
    // The link points outside the capture folder, so any write through it would show up in
    // outside.png.
    if (e.kind == ForeignEntry::link) std::filesystem::create_symlink(outside, path);
    // Snapshot of the folder's names, which must be unchanged after the refusal.
    const std::vector<std::string> before = file_names(capture);

    const RunResult r = run_scripted(scratch, capture);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "qv_trial: --capture: " + capture + " holds " + e.what + e.name +
                         ", which no capture writes; name an empty folder, a new one, or one "
                         "that holds only an earlier capture (NNNNNN.png and frames.tsv), which "
                         "is replaced\n");
    EXPECT_EQ(file_names(capture), before);
    EXPECT_EQ(read_text(capture + "/000001.png"), "earlier frame");
    EXPECT_EQ(read_text(capture + "/frames.tsv"), "earlier index");
    EXPECT_EQ(read_text(outside), "not the capture's");
}

// Names close to a capture's are refused too: five digits, an upper-case PNG, frames.tsv~, and a
// folder or a link under a valid frame name.
INSTANTIATE_TEST_SUITE_P(
    Foreign, CaptureFolderTest,
    ::testing::Values(ForeignEntry{"notes.txt", ForeignEntry::file, ""},
                      ForeignEntry{".hidden", ForeignEntry::file, ""},
                      ForeignEntry{"00001.png", ForeignEntry::file, ""}, // five digits
                      ForeignEntry{"000002.PNG", ForeignEntry::file, ""},
                      ForeignEntry{"frames.tsv~", ForeignEntry::file, ""},
                      ForeignEntry{"000002.png", ForeignEntry::folder, "the folder "},
                      ForeignEntry{"000003.png", ForeignEntry::link, "the link "},
                      ForeignEntry{"keep", ForeignEntry::folder, "the folder "}));

TEST(HostRunTest, HelpAndVersionPrintAndExit) {
    TempDir scratch;
    // --help prints the usage with the program's own name even alongside --headless, and exits 0.
    const RunResult help = run_child({trial, "--help", "--headless"}, scratch);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: qv_trial [host options] [show arguments]\n", 0), 0u);
    EXPECT_NE(help.out.find("--max-time SECONDS"), std::string::npos);
    const RunResult version = run_child({trial, "--version"}, scratch);
    EXPECT_EQ(version.status, 0);
    // --version prints the program name and version on one line.
    EXPECT_EQ(version.out, "qv_trial 0.1.0\n");
}

} // namespace
