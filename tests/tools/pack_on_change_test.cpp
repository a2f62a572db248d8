// qvres pack --watch: the real program in a scratch folder packs again when
// a source is edited, touched or named anew, keeps the archive it had when a
// pack fails, checks the song beside the archive when it is saved, and ends
// with status 0 on Ctrl+C or SIGTERM; and the list of files a pack reads,
// which it watches.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <utime.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>

#include "res/resource_file.h"
#include "tests/support/child_process.h"
#include "tests/support/fixture_show.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/entry_reading.h"
#include "tools/lib/pack_on_change.h"

using namespace qvtest;

namespace {

// An entry's bytes in the archive as it is now; "" when it cannot be read.
std::string entry_text(const std::string& archive, const char* name) {
    IRESFILE res(archive.c_str());
    if (!res.is_open() || res.damaged) return "";
    const std::int64_t i = res.find(name);
    if (i < 0) return "";
    qvtools::VectorSink sink;
    std::uint64_t produced = 0;
    if (qvtools::inflate_entry(res, std::uint32_t(i), sink, produced) != qvtools::Inflated::good)
        return "";
    return std::string(sink.bytes.begin(), sink.bytes.end());
}

int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// qvres pack --watch show.res manifest, run in its own scratch folder, whose
// sources the test edits as a show maker would.
class PackOnChange : public ::testing::Test {
  protected:
    // What is there when the watch starts.
    virtual void write_sources() {
        std::filesystem::create_directory(dir.path() / "texts");
        dir.write("texts/general.txt", "first\r\n");
        dir.write("manifest", "general.txt file texts/general.txt\n");
    }
    void SetUp() override {
        write_sources();
        Spawn s;
        s.args = {"qvres", "pack", "--watch", "show.res", "manifest"};
        s.program = QVRES_PATH;
        s.folder = dir.path().string();
        s.out_path = streams.file("stdout");
        s.err_path = streams.file("stderr");
        watcher = spawn_child(s);
        ASSERT_GT(watcher.pid, 0);
        ASSERT_TRUE(wait_until([&] { return count(out(), "(Ctrl+C to stop)\n") == 1; },
                               std::chrono::seconds(30)))
            << out() << err();
    }
    void TearDown() override {
        if (watcher.pid > 0 && ::waitpid(watcher.pid, nullptr, WNOHANG) == 0) {
            ::kill(watcher.pid, SIGKILL);
            ::waitpid(watcher.pid, nullptr, 0);
        }
    }

    std::string out() const { return read_text(streams.file("stdout")); }
    std::string err() const { return read_text(streams.file("stderr")); }
    std::string general() const { return entry_text(dir.file("show.res"), "general.txt"); }
    // Waits for the n-th pack to have ended (its own line, or its failure's).
    bool packed(int n) const {
        return wait_until(
            [&] {
                return count(out(), "packed ") +
                           count(err(), "is left as it was; watching goes on") ==
                       n;
            },
            std::chrono::seconds(30));
    }
    // Replaces a file as an editor that saves through a temporary file does.
    void save(const std::string& name, const std::string& text) const {
        dir.write(name + ".new", text);
        std::filesystem::rename(dir.file(name + ".new"), dir.file(name));
    }

    TempDir dir, streams;
    Child watcher;
};

TEST_F(PackOnChange, EditsTouchesAndNewSourcesPackAgainAFailureKeepsTheArchive) {
    EXPECT_EQ(general(), "first\r\n");
    EXPECT_EQ(count(out(), "qvres: watching 2 files and the song module.qvr for changes (Ctrl+C "
                           "to stop)\n"),
              1)
        << out();

    // Written in place, then saved through a temporary file: each is a pack.
    dir.write("texts/general.txt", "second\r\n");
    ASSERT_TRUE(packed(2)) << out() << err();
    EXPECT_EQ(general(), "second\r\n");
    EXPECT_EQ(count(out(), "qvres: texts/general.txt changed; packing again\n"), 1) << out();
    save("texts/general.txt", "third\r\n");
    ASSERT_TRUE(packed(3)) << out() << err();
    EXPECT_EQ(general(), "third\r\n");

    // Touched: packed again, the same bytes.
    const auto packed_at = std::filesystem::last_write_time(dir.file("show.res"));
    ASSERT_EQ(::utime(dir.file("texts/general.txt").c_str(), nullptr), 0);
    ASSERT_TRUE(packed(4)) << out() << err();
    EXPECT_EQ(general(), "third\r\n");
    EXPECT_NE(std::filesystem::last_write_time(dir.file("show.res")), packed_at);

    // A manifest naming a source that is not there: the pack says why, the
    // archive stays byte for byte, and the watch goes on.
    const std::vector<std::uint8_t> before = read_bytes(dir.file("show.res"));
    save("manifest", "general.txt file texts/general.txt\ncredits.txt file texts/credits.txt\n");
    ASSERT_TRUE(packed(5)) << out() << err();
    EXPECT_NE(err().find("manifest:2: cannot open 'texts/credits.txt'"), std::string::npos)
        << err();
    EXPECT_EQ(count(err(), "qvres: show.res is left as it was; watching goes on\n"), 1) << err();
    EXPECT_EQ(read_bytes(dir.file("show.res")), before);

    // The source the manifest names anew is watched: making it mends the pack,
    // and editing it packs again.
    dir.write("texts/credits.txt", "made\r\n");
    ASSERT_TRUE(packed(6)) << out() << err();
    EXPECT_EQ(entry_text(dir.file("show.res"), "credits.txt"), "made\r\n");
    save("texts/credits.txt", "edited\r\n");
    ASSERT_TRUE(packed(7)) << out() << err();
    EXPECT_EQ(entry_text(dir.file("show.res"), "credits.txt"), "edited\r\n");
    EXPECT_EQ(general(), "third\r\n");

    // Ctrl+C ends it cleanly.
    ASSERT_EQ(::kill(watcher.pid, SIGINT), 0);
    EXPECT_EQ(wait_child(watcher, std::chrono::seconds(30)), 0) << err();
    EXPECT_EQ(out().substr(out().size() - 21), "qvres: watching ends\n") << out();
    EXPECT_FALSE(std::filesystem::exists(dir.file("show.res.part")));
}

// The song beside the archive is no source of it: a song saved there is
// checked as check checks it, and the archive is not packed for it; a
// source saved is packed, and the song not checked for it.
TEST_F(PackOnChange, ASongSavedBesideTheArchiveIsChecked) {
    const auto checks = [&] { return count(out(), "qvres check: "); };
    const auto checked = [&](int n) {
        return wait_until([&] { return checks() == n; }, std::chrono::seconds(30));
    };
    EXPECT_EQ(checks(), 0) << "no song yet: " << out();
    const std::vector<std::uint8_t> song = s3m::write_s3m(fixture::song());

    save("module.qvr", std::string(song.begin(), song.end()));
    ASSERT_TRUE(checked(1)) << out() << err();
    EXPECT_EQ(count(out(), "qvres: module.qvr changed; checking the song\n"), 1) << out();
    EXPECT_EQ(count(out(), "module.qvr: position 4 row 0 at "), 1) << out();
    EXPECT_EQ(count(out(), "qvres check: 0 errors, 0 warnings\n"), 1) << out();

    // Cut short, as a copy that stopped early leaves it.
    dir.write("module.qvr", std::string(song.begin(), song.begin() + 600));
    ASSERT_TRUE(checked(2)) << out() << err();
    EXPECT_EQ(count(out(), "module.qvr: error: the file is cut short: its 600 bytes end before "),
              1)
        << out();
    EXPECT_EQ(count(out(), "packed "), 1) << "the song packs nothing: " << out();

    dir.write("texts/general.txt", "second\r\n");
    ASSERT_TRUE(packed(2)) << out() << err();
    EXPECT_EQ(general(), "second\r\n");
    EXPECT_EQ(checks(), 2) << "a source checks no song: " << out();
}

// A song there when the watch starts is checked after the first pack.
class PackOnChangeWithSong : public PackOnChange {
  protected:
    void write_sources() override {
        PackOnChange::write_sources();
        dir.write("module.qvr", s3m::write_s3m(fixture::song()));
    }
};

TEST_F(PackOnChangeWithSong, ChecksTheSongThereAfterTheFirstPack) {
    ASSERT_EQ(::kill(watcher.pid, SIGTERM), 0);
    EXPECT_EQ(wait_child(watcher, std::chrono::seconds(30)), 0);
    const std::string o = out();
    const std::size_t packed = o.find("packed 1 entries into show.res\n");
    const std::size_t times = o.find("module.qvr: position 4 row 0 at ");
    const std::size_t watching = o.find("qvres: watching 2 files and the song module.qvr");
    EXPECT_LT(packed, times) << o;
    EXPECT_LT(times, watching) << o;
    EXPECT_NE(watching, std::string::npos) << o;
}

TEST_F(PackOnChange, SigtermEndsItWithStatus0) {
    ASSERT_EQ(::kill(watcher.pid, SIGTERM), 0);
    EXPECT_EQ(wait_child(watcher, std::chrono::seconds(30)), 0) << err();
    EXPECT_EQ(general(), "first\r\n");
}

// Every file a pack reads, once each, in the order the manifest names them:
// a font's sheet after its source, relative to it; nothing more from a
// manifest or font source that cannot be read.
TEST(PackInputs, TheManifestItsSourcesAndEachFontsSheet) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "fonts");
    dir.write("fonts/a.font", "sheet sheet.png\ncell 8 8\ncolumns 16\nchars 33 40\nspace 3\n");
    dir.write("broken.font", "not a font\n");
    const auto in = [&](const std::string& name) { return dir.path() / name; };
    struct Case {
        const char* manifest;
        std::vector<std::filesystem::path> inputs;
    } cases[] = {
        {"a.raw picture a.png\na.pal palette a.png\nb.spc sprites c.png a.png d.png\n",
         {in("m"), in("a.png"), in("c.png"), in("d.png")}},
        {"font.fnt font fonts/a.font\nx.txt file fonts/sheet.png\n",
         {in("m"), in("fonts/a.font"), in("fonts/sheet.png")}},
        {"font.fnt font broken.font\n", {in("m"), in("broken.font")}},
        {"font.fnt font missing.font\n", {in("m"), in("missing.font")}},
        {"a.raw picture\n", {in("m")}},
    };
    for (const Case& c : cases) {
        dir.write("m", c.manifest);
        EXPECT_EQ(qvtools::pack_inputs(in("m")), c.inputs) << c.manifest;
    }
    std::filesystem::remove(in("m"));
    EXPECT_EQ(qvtools::pack_inputs(in("m")), std::vector<std::filesystem::path>{in("m")});
}

} // namespace
