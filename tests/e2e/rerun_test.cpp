// --watch in a real window (a private Xvfb): the show starts again at its
// --start-at point when its archive is replaced the way qvres pack replaces
// it, waits out a show that cannot run until the next change, stays in its
// window after its own end, and the program ends when the window is closed
// (status 0) or on Ctrl+C (130).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/png_file.h"
#include "run_show.h"
#include "shared_runs.h"
#include "show/show_content.h"
#include "tests/support/child_process.h"
#include "tests/support/display_fixture.h"
#include "tests/support/x_window_close.h"
#include "tools/lib/archive_writer.h"
#include "tools/lib/entry_reading.h"
#include "viewer_page.h"

namespace {

const std::string demo_archive = std::string(QV_DEMO_DATA) + "/" + archive_file;
constexpr const char* features = "features.txt";

std::string demo_features() {
    IRESFILE demo(demo_archive.c_str());
    qvtools::VectorSink sink;
    std::uint64_t produced = 0;
    qvtools::inflate_entry(demo, std::uint32_t(demo.find(features)), sink, produced);
    return std::string(sink.bytes.begin(), sink.bytes.end());
}

// The demo show's archive with features.txt holding `text` ("-": left out),
// put in place as qvres pack does: written beside, then renamed.
void write_archive(const std::string& path, const std::string& text) {
    IRESFILE demo(demo_archive.c_str());
    qvtools::ArchiveWriter writer;
    std::string error;
    for (std::uint32_t i = 0; i < demo.count; ++i) {
        const std::string name = demo.directory[i].name;
        qvtools::VectorSink sink;
        std::uint64_t produced = 0;
        qvtools::inflate_entry(demo, i, sink, produced);
        if (name == features) {
            if (text == "-") continue;
            sink.bytes.assign(text.begin(), text.end());
        }
        ASSERT_TRUE(writer.add(name, sink.bytes, demo.directory[i].aux, error)) << error;
    }
    ASSERT_TRUE(writer.write_file(path, error)) << error;
}

class Rerun : public qvtest::DisplayFixture {
  protected:
    void SetUp() override {
        DisplayFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        std::filesystem::create_directory(show_dir());
        std::filesystem::copy_file(std::string(QV_DEMO_DATA) + "/" + module_file,
                                   show_dir() + "/" + module_file);
        original = demo_features();
        write_archive(archive(), original);
    }

    // A watcher that a failed check left running ends with the test: asked
    // as Ctrl+C would (it ends its show), killed if it has not.
    void TearDown() override {
        if (watcher.pid <= 0 || ::waitpid(watcher.pid, nullptr, WNOHANG) != 0) return;
        ::kill(watcher.pid, SIGINT);
        if (qvtest::wait_child(watcher, std::chrono::seconds(20)) < 0) ::kill(watcher.pid, SIGKILL);
    }

    std::string show_dir() const { return folder.file("show"); }
    std::string archive() const { return show_dir() + "/" + archive_file; }
    std::string err() const { return qvtest::read_text(folder.file("stderr.txt")); }
    std::string out() const { return qvtest::read_text(folder.file("stdout.txt")); }

    qvtest::Child start(const std::string& point) {
        qvtest::Spawn s;
        s.args = {QV_PROGRAM, "--watch",  "--no-sound", "--start-at",      point,
                  "--data",   show_dir(), "--capture",  folder.file("cap")};
        s.folder = folder.path().string();
        s.out_path = folder.file("stdout.txt");
        s.err_path = folder.file("stderr.txt");
        // The window's GL driver keeps blocks past exit that the leak
        // checker cannot name; memory errors are still checked.
        s.env = {"DISPLAY=" + display().name(), "LSAN_OPTIONS=detect_leaks=0"};
        watcher = qvtest::spawn_child(s);
        return watcher;
    }

    // The text area of each of the first frames the show running now has
    // captured; none before there is one (or while a new run replaces the
    // capture).  A window that has fallen behind the real clock (a busy
    // machine) may show the screen black for a frame before the page: the
    // frame is written as it was shown.
    std::vector<std::uint64_t> first_frames() const {
        std::vector<std::uint64_t> digests;
        std::istringstream tsv(qvtest::read_text(folder.file("cap/frames.tsv")));
        std::string line;
        std::getline(tsv, line); // the header
        while (digests.size() < 3 && std::getline(tsv, line)) {
            char name[32];
            std::snprintf(name, sizeof name, "/%06lld.png", std::atoll(line.c_str()));
            platform::IndexedPng png;
            std::string error;
            if (!platform::read_indexed_png(folder.file("cap") + name, png, error)) break;
            digests.push_back(e2e::text_area_digest(png.pixels.data()));
        }
        return digests;
    }

    std::uint64_t first_page_of(const std::string& text) const {
        IRESFILE demo(demo_archive.c_str());
        const Bitmap page = e2e::ViewerPages(demo).page(text, 0);
        return e2e::text_area_digest(page.pixels.get());
    }

    bool shows(std::uint64_t page) const {
        return qvtest::wait_until(
            [&] {
                const std::vector<std::uint64_t> shown = first_frames();
                return std::find(shown.begin(), shown.end(), page) != shown.end();
            },
            std::chrono::seconds(90));
    }

    static int count(const std::string& text, const std::string& part) {
        int n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos;
             at = text.find(part, at + 1))
            ++n;
        return n;
    }

    qvtest::TempDir folder;
    qvtest::Child watcher;
    std::string original;
};

TEST_F(Rerun, AReplacedArchiveShowsAtItsPointAndABrokenOneWaitsForTheNext) {
    const std::string edited = "EDITED IN A SECOND\r\n" + original.substr(original.find('\n') + 1);
    const std::uint64_t before = first_page_of(original), after = first_page_of(edited);
    ASSERT_NE(before, after);

    const qvtest::Child watcher = start(features);
    ASSERT_GT(watcher.pid, 0);
    ASSERT_TRUE(shows(before)) << err();

    write_archive(archive(), edited);
    ASSERT_TRUE(shows(after)) << err();
    EXPECT_EQ(count(err(), "quorvane: quorvane.res changed; the show starts again\n"), 1) << err();

    // An archive without the text the show starts at: refused before the
    // show starts, as without --watch, and the watch goes on until the next
    // change mends it.
    write_archive(archive(), "-");
    const std::string waits = "quorvane: the show ended with status 2; it starts again when "
                              "quorvane.res or module.qvr changes (Ctrl+C to stop)\n";
    ASSERT_TRUE(
        qvtest::wait_until([&] { return count(err(), waits) == 1; }, std::chrono::seconds(90)))
        << err();
    EXPECT_NE(err().find("quorvane: --start-at 'features.txt': quorvane.res has no entry "
                         "features.txt; pack it into the archive, or start at another point\n"),
              std::string::npos)
        << err();
    write_archive(archive(), original);
    ASSERT_TRUE(shows(before)) << err();
    EXPECT_EQ(count(err(), "quorvane: quorvane.res changed; the show starts again\n"), 3) << err();

    // Closing the window ends the show and the watch, with status 0.
    std::string window;
    ASSERT_TRUE(qvtest::wait_until(
        [&] {
            window = display().x("xdotool", {"search", "--name", "^quorvane$"}).out;
            return !window.empty();
        },
        std::chrono::seconds(30)));
    ASSERT_TRUE(qvtest::ask_window_to_close(display().name(), std::stoul(window)));
    EXPECT_EQ(qvtest::wait_child(watcher, std::chrono::seconds(60)), 0) << err();
}

TEST_F(Rerun, AShowThatEndsStaysInItsWindowUntilTheNextChange) {
    const qvtest::Child watcher = start("logo");
    ASSERT_GT(watcher.pid, 0);
    const std::string ended = "quorvane: the show has ended; it starts again when quorvane.res "
                              "or module.qvr changes (close the window to stop)\n";
    ASSERT_TRUE(
        qvtest::wait_until([&] { return count(err(), ended) == 1; }, std::chrono::seconds(90)))
        << err();
    int status = 0;
    EXPECT_EQ(waitpid(watcher.pid, &status, WNOHANG), 0) << "the watch ended with the show";

    // A new song is a change too.
    const std::string song = show_dir() + "/" + module_file;
    std::filesystem::copy_file(song, song + ".new");
    std::filesystem::rename(song + ".new", song);
    ASSERT_TRUE(
        qvtest::wait_until([&] { return count(err(), ended) == 2; }, std::chrono::seconds(90)))
        << err();
    EXPECT_EQ(count(err(), "quorvane: module.qvr changed; the show starts again\n"), 1) << err();

    // Ctrl+C for the watcher alone: it ends the show it runs, status 130.
    kill(watcher.pid, SIGINT);
    EXPECT_EQ(qvtest::wait_child(watcher, std::chrono::seconds(60)), 130) << err();
    EXPECT_EQ(out(), e2e::hint + e2e::closing_line + e2e::hint + e2e::closing_line);
}

} // namespace
