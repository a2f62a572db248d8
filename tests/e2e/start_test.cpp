// The real program where a run can go wrong outside the archive: the music
// file missing or damaged, a WAV file that cannot be written, and the show
// argument that asks for the sound set-up, with and without a terminal to
// ask on, headless and in a window.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>

#include "run_show.h"
#include "tests/support/child_process.h"
#include "tests/support/display_fixture.h"
#include "tests/support/pseudo_terminal.h"

namespace {

using e2e::ShowRun;

// A right click at the menu ends the fixture show early.
const char* const end_at_menu = "11000 click right\n";

struct ModuleCase {
    const char* what;
    std::string module; // the bytes of module.qvr; "-" for no file at all
    std::string message;
};

class ModuleFile : public ::testing::TestWithParam<ModuleCase> {};

// The music is loaded before any mode switch: the error path ends the show
// with status 255 and the kit's message, no frame shown.
TEST_P(ModuleFile, EndsWithStatus255AndItsMessageBeforeAnyFrame) {
    qvtest::TempDir folder;
    const std::string dir = folder.path().string();
    e2e::write_fixture_show(dir);
    const std::string module = dir + "/module.qvr";
    std::filesystem::remove(module);
    if (GetParam().module != "-") e2e::write_file(module, GetParam().module);
    folder.write("end.txt", std::string(end_at_menu));
    const ShowRun run = e2e::run_in(dir, {"--script", folder.file("end.txt")});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out, e2e::hint);
    EXPECT_EQ(run.err, "MIDAS Error: " + GetParam().message + "\n");
    EXPECT_TRUE(run.frames.empty());
    EXPECT_EQ(run.tsv_header, "frame\ttime_ms\tmode\torder\trow");
}

std::string damaged_module() {
    const fixture::Bytes song = s3m::write_s3m(fixture::song());
    return std::string(song.begin(), song.begin() + 0x61);
}

INSTANTIATE_TEST_SUITE_P(
    Music, ModuleFile,
    ::testing::Values(ModuleCase{"Missing", "-", "the module file does not exist"},
                      ModuleCase{"Empty", "", "the module file is empty"},
                      ModuleCase{"NotAModule", "Extended Module: not what the show plays",
                                 "the module file is not a Scream Tracker 3 module"},
                      ModuleCase{"CutShort", damaged_module(), "the module file is damaged"}),
    [](const ::testing::TestParamInfo<ModuleCase>& info) { return std::string(info.param.what); });

// /dev/full takes the file but no byte of it: the show plays to its end,
// and the run is a failure, not a success with a WAV file that is not there.
TEST(AudioOut, AFileThatCannotBeWrittenFailsTheRun) {
    qvtest::TempDir folder;
    folder.write("end.txt", std::string(end_at_menu));
    const ShowRun run =
        e2e::run_show(folder, {"--script", folder.file("end.txt"), "--audio-out", "/dev/full"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, e2e::hint + e2e::closing_line);
    EXPECT_EQ(run.err, "sound: writing the audio file failed\n");
    EXPECT_FALSE(run.frames.empty());
}

// Headless, the set-up is never offered, with a terminal or without: a run
// must not wait for an answer.  The show goes on as with no argument.
TEST(SoundSetUp, HeadlessNeverAsksWithATerminalOrWithout) {
    qvtest::PseudoTerminal terminal;
    ASSERT_FALSE(terminal.slave_path().empty());
    for (const std::string& in : {std::string("/dev/null"), terminal.slave_path()}) {
        qvtest::TempDir folder;
        const std::string dir = folder.path().string();
        e2e::write_fixture_show(dir);
        folder.write("end.txt", std::string(end_at_menu));
        const ShowRun run = e2e::run_in(dir, {"--script", folder.file("end.txt"), "-s"}, in);
        EXPECT_EQ(run.status, 0) << in;
        EXPECT_EQ(run.out, e2e::hint + e2e::closing_line) << in;
        EXPECT_EQ(run.err, "") << in;
        EXPECT_FALSE(run.frames.empty()) << in;
    }
    EXPECT_EQ(terminal.seen(), "");
}

// In a window, on a private X server with SDL's dummy sound driver.
class WindowedSetUp : public qvtest::DisplayFixture {
  protected:
    void SetUp() override {
        DisplayFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        e2e::write_fixture_show(folder.path().string());
    }

    // The show with "-s", its standard input and output on these paths.
    qvtest::Child start(const std::string& in, const std::string& out) {
        qvtest::Spawn s;
        s.args = {QV_PROGRAM, "--capture", folder.file("capture"), "-s"};
        s.folder = folder.path().string();
        s.in_path = in;
        s.out_path = out;
        s.err_path = folder.file("stderr.txt");
        // The window's GL driver keeps blocks past exit that the leak
        // checker cannot name; memory errors are still checked.
        s.env = {"DISPLAY=" + display().name(), "SDL_AUDIODRIVER=dummy",
                 "LSAN_OPTIONS=detect_leaks=0"};
        return qvtest::spawn_child(s);
    }

    // Waits until the show is playing (its first frame is captured), then
    // interrupts it as Ctrl+C would: status 130.
    void expect_playing_then_interrupt(const qvtest::Child& show) {
        const bool playing = qvtest::wait_until(
            [&] { return !e2e::read_run(folder.path().string()).frames.empty(); },
            std::chrono::seconds(60));
        EXPECT_TRUE(playing) << qvtest::read_text(folder.file("stderr.txt"));
        kill(show.pid, SIGINT);
        EXPECT_EQ(qvtest::wait_child(show, std::chrono::seconds(60)), 130);
        EXPECT_EQ(qvtest::read_text(folder.file("stderr.txt")), "");
    }

    qvtest::TempDir folder;
};

// No terminal on standard input: the set-up counts as cancelled and
// detection chooses, as if nothing had been asked.
TEST_F(WindowedSetUp, WithoutATerminalIsCancelledAndTheShowGoesOn) {
    const qvtest::Child show = start("/dev/null", folder.file("stdout.txt"));
    ASSERT_GT(show.pid, 0);
    expect_playing_then_interrupt(show);
    EXPECT_EQ(qvtest::read_text(folder.file("stdout.txt")), e2e::hint);
}

// On a terminal the dialogue lists the outputs and "No sound", asks again
// after an answer that is no choice, and takes a good one.
TEST_F(WindowedSetUp, OnATerminalAsksUntilAnsweredAndTheShowGoesOn) {
    qvtest::PseudoTerminal terminal;
    ASSERT_FALSE(terminal.slave_path().empty());
    const qvtest::Child show = start(terminal.slave_path(), terminal.slave_path());
    ASSERT_GT(show.pid, 0);
    const std::string prompt_start = "Your choice (1-";
    ASSERT_TRUE(terminal.wait_for(", empty line to cancel): ", 0, std::chrono::seconds(60)))
        << terminal.seen() << qvtest::read_text(folder.file("stderr.txt"));
    const std::string& seen = terminal.seen();
    ASSERT_EQ(seen.rfind(e2e::hint + "\nSound set-up\n\n", 0), 0u) << seen;
    const std::size_t asked = seen.find(prompt_start);
    ASSERT_NE(asked, std::string::npos) << seen;
    const int choices = std::atoi(seen.c_str() + asked + prompt_start.size());
    ASSERT_GE(choices, 1) << seen;
    const std::string no_sound = std::to_string(choices);
    EXPECT_NE(seen.find("  " + no_sound + ". No sound\n\n" + prompt_start), std::string::npos)
        << seen;

    const std::size_t before = seen.size();
    ASSERT_TRUE(terminal.type("x\n"));
    ASSERT_TRUE(terminal.wait_for("): ", before, std::chrono::seconds(60))) << seen;
    EXPECT_EQ(seen.substr(before), "Please type a number from 1 to " + no_sound + ".\n" +
                                       prompt_start + no_sound + ", empty line to cancel): ");

    const std::size_t answered = seen.size();
    ASSERT_TRUE(terminal.type(no_sound + "\n"));
    expect_playing_then_interrupt(show);
    // Nothing more is asked (the show has ended: what it wrote is all there).
    terminal.wait_for(prompt_start, answered, std::chrono::seconds(5));
    EXPECT_EQ(seen.find(prompt_start, answered), std::string::npos) << seen;
}

} // namespace
