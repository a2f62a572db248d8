// The windowed host under a virtual X server, driven with real X input
// (xdotool): the trial show's picture on the screen, the pointer mapped to
// its pixels, host keys kept from the show, a right click ending it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/png_file.h"
#include "platform/machine/vga.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_display.h"
#include "tests/support/x_window_close.h"
#include "trial_picture.h"

using namespace qvtest;

namespace {

// For sanitizer builds: the window's libraries (the GL driver, which is
// unloaded again at SDL_Quit, and libdbus) keep blocks past exit that the
// leak checker cannot even name.  Memory errors are still checked, and the
// headless runs check the host's own code for leaks.
const std::string no_leak_check = "LSAN_OPTIONS=detect_leaks=0";

// The trial show in a window on `display`, run in `work` (or in `folder`, a
// folder inside it), with `env` added to the test's environment.
Child start_trial(const VirtualDisplay& display, const TempDir& work,
                  const std::string& folder = "", const std::vector<std::string>& env = {}) {
    Spawn s;
    s.args = {QV_TRIAL, "--no-sound"};
    s.folder = folder.empty() ? work.path().string() : folder;
    s.out_path = work.file("show.out");
    s.err_path = work.file("show.err");
    s.env = {"DISPLAY=" + display.name(), no_leak_check};
    s.env.insert(s.env.end(), env.begin(), env.end());
    return spawn_child(s);
}

std::string trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

// The one window of the trial show on the display; "" (and a failure) when
// there is none or more than one.
std::string only_window(const VirtualDisplay& display) {
    const RunResult found = display.x("xdotool", {"search", "--name", "qv_trial"});
    const std::string ids = trim(found.out);
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(ids.find('\n'), std::string::npos) << "more than one window: " << ids;
    return found.status == 0 && ids.find('\n') == std::string::npos ? ids : "";
}

int shell_value(const std::string& text, const std::string& name) {
    const std::size_t at = text.find(name + "=");
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + name.size() + 1);
}

TEST(WindowSmokeTest, TrialShowInARealWindow) {
    if (VirtualDisplay::xvfb_path().empty()) GTEST_SKIP() << "Xvfb not installed";
    TempDir scratch, work;
    VirtualDisplay display(scratch);
    ASSERT_FALSE(display.name().empty()) << "no X server could be started\n"
                                         << display.server_errors();

    // Started from its own folder, with a pictures folder of its own, under a
    // umask that the screenshots' mode shows.
    const std::filesystem::path start = work.path() / "start", pictures = work.path() / "pictures";
    std::filesystem::create_directory(start);
    const Child show = [&] {
        const ScopedUmask mask(027);
        return start_trial(display, work, start.string(),
                           {"XDG_PICTURES_DIR=" + pictures.string()});
    }();
    ASSERT_GT(show.pid, 0);
    const auto show_says = [&](const std::string& line) {
        return read_text(show.out_path).find(line + "\n") != std::string::npos;
    };
    ASSERT_TRUE(wait_until([&] { return show_says("ready"); }, std::chrono::seconds(60)))
        << read_text(show.err_path);

    const std::string window = only_window(display);
    ASSERT_FALSE(window.empty());
    const RunResult geometry = display.x("xdotool", {"getwindowgeometry", "--shell", window});
    const int wx = shell_value(geometry.out, "X"), wy = shell_value(geometry.out, "Y");
    ASSERT_EQ(shell_value(geometry.out, "WIDTH"), 960);
    ASSERT_EQ(shell_value(geometry.out, "HEIGHT"), 720);

    // The window centre is pixel (160, 100) of mode 13h.
    ASSERT_EQ(display.x("xdotool", {"mousemove", "--window", window, "480", "360"}).status, 0);
    ASSERT_EQ(display.x("xdotool", {"click", "1"}).status, 0);
    ASSERT_TRUE(wait_until([&] { return show_says("left 160 100"); }, std::chrono::seconds(30)));

    // F12 writes a screenshot and is not a key for the show; 'a' is.
    ASSERT_EQ(display.x("xdotool", {"key", "F12", "a"}).status, 0);
    ASSERT_TRUE(wait_until([&] { return show_says("key 97"); }, std::chrono::seconds(30)));

    // What the screen shows: block centres in their faded-in colours, 3x
    // across and 3.6x down (320x200 filling 960x720).
    const std::string shot = scratch.file("screen.rgb");
    ASSERT_EQ(display.x("import", {"-window", "root", "-depth", "8", "rgb:" + shot}).status, 0);
    const std::vector<std::uint8_t> screen = read_bytes(shot);
    ASSERT_EQ(screen.size(), 1280u * 1024u * 3u);
    for (int by = 0; by < 8; by += 3) {
        for (int bx = 0; bx < 16; bx += 5) {
            const int px = bx * trial::block_w + 10, py = by * trial::block_h + 12;
            const int sx = wx + px * 3 + 1, sy = wy + int(py * 3.6) + 1;
            std::uint8_t levels[3];
            trial::levels(trial::colour_at(px, py), levels);
            const std::uint8_t* got = &screen[(std::size_t(sy) * 1280 + std::size_t(sx)) * 3];
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(got[c], platform::dac_to_8bit(levels[c]))
                    << "block " << bx << "," << by << " component " << c;
        }
    }

    // With the start folder gone, F12 writes into the pictures folder.
    const auto said_twice = [&] {
        const std::string err = read_text(show.err_path);
        const std::size_t first = err.find("screenshot: ");
        return first != std::string::npos &&
               err.find("screenshot: ", first + 1) != std::string::npos;
    };
    ASSERT_TRUE(wait_until(
        [&] { return read_text(show.err_path).find("screenshot: ") != std::string::npos; },
        std::chrono::seconds(30)));
    for (const auto& entry : std::filesystem::directory_iterator(start))
        std::filesystem::rename(entry.path(), work.path() / entry.path().filename());
    std::filesystem::remove(start);
    ASSERT_EQ(display.x("xdotool", {"key", "F12"}).status, 0);
    ASSERT_TRUE(wait_until(said_twice, std::chrono::seconds(30))) << read_text(show.err_path);

    ASSERT_EQ(display.x("xdotool", {"click", "3"}).status, 0);
    EXPECT_EQ(wait_child(show, std::chrono::seconds(60)), 0) << read_text(show.err_path);
    const std::string out = read_text(show.out_path);
    EXPECT_EQ(out.substr(out.size() - 12), "trial: done\n");
    EXPECT_EQ(out.find("key 0"), std::string::npos); // nothing from F12 reached the show

    // The F12 screenshots: each said on standard error, the picture as it is.
    std::istringstream err(read_text(show.err_path));
    std::vector<std::string> shots;
    for (std::string line; std::getline(err, line);)
        if (line.rfind("screenshot: ", 0) == 0) shots.push_back(line);
    ASSERT_EQ(shots.size(), 2u) << read_text(show.err_path);
    ASSERT_EQ(shots[0].rfind("screenshot: wrote ", 0), 0u) << shots[0];
    const std::filesystem::path first = shots[0].substr(18);
    EXPECT_EQ(first.parent_path(), start);
    const std::string reason =
        " (" + start.string() + " cannot be written: No such file or directory)";
    ASSERT_GT(shots[1].size(), 18 + reason.size()) << shots[1];
    EXPECT_EQ(shots[1].substr(shots[1].size() - reason.size()), reason);
    const std::filesystem::path second = shots[1].substr(18, shots[1].size() - 18 - reason.size());
    EXPECT_EQ(second.parent_path(), pictures);
    for (const std::filesystem::path& path : {work.path() / first.filename(), second}) {
        platform::IndexedPng png;
        std::string error;
        ASSERT_TRUE(platform::read_indexed_png(path.string(), png, error)) << error;
        ASSERT_EQ(png.width, 320);
        ASSERT_EQ(png.height, 200);
        EXPECT_EQ(png.pixels[5 * 320 + 300], trial::colour_at(300, 5));
        EXPECT_EQ(file_mode(path.string()), 0640u); // 0666 less the umask
    }
}

TEST(WindowSmokeTest, ClosingTheWindowEndsWith0AndASignalWith130) {
    if (VirtualDisplay::xvfb_path().empty()) GTEST_SKIP() << "Xvfb not installed";
    TempDir scratch, work;
    VirtualDisplay display(scratch);
    ASSERT_FALSE(display.name().empty()) << "no X server could be started\n"
                                         << display.server_errors();
    auto start = [&] {
        const Child show = start_trial(display, work);
        const bool ready = wait_until(
            [&] { return read_text(show.out_path).find("ready\n") != std::string::npos; },
            std::chrono::seconds(60));
        EXPECT_TRUE(ready) << read_text(show.err_path);
        return show;
    };

    const Child closed = start();
    const std::string window = only_window(display);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(ask_window_to_close(display.name(), std::stoul(window)));
    EXPECT_EQ(wait_child(closed, std::chrono::seconds(60)), 0);
    EXPECT_EQ(read_text(closed.err_path), "");

    for (int signal : {SIGTERM, SIGINT}) {
        const Child stopped = start();
        kill(stopped.pid, signal);
        EXPECT_EQ(wait_child(stopped, std::chrono::seconds(60)), 130) << signal;
        EXPECT_EQ(read_text(stopped.err_path), "");
    }
}

} // namespace
