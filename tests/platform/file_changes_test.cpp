// The change notices both --watch sides wait on: each way of saving, touching
// or removing a watched file is one change, told once and only when its burst
// has settled; other files are not; a folder that goes away is told; a list
// given anew replaces the old one.  The kernel queues its notices as the
// file calls return, so the test reads them at once, on a clock of its own.
#include "platform/files/file_changes.h"

#include <gtest/gtest.h>

#include <utime.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/support/temp_dir.h"

using platform::FileChanges;
using std::chrono::milliseconds;

namespace {

const FileChanges::Clock::time_point t0{std::chrono::seconds(1000)};

struct FileChangesTest : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(changes.ok());
        dir.write("show.res", "old");
        dir.write("other.txt", "other");
        std::string error;
        ASSERT_TRUE(changes.watch({dir.path() / "show.res"}, error)) << error;
    }
    // What settles from a read at `at`: the changed file, or "" for none.
    std::string settled_after_read(FileChanges::Clock::time_point at) {
        changes.read(at);
        std::string changed;
        EXPECT_FALSE(changes.settled(at + FileChanges::settle - milliseconds(1), changed));
        if (!changes.settled(at + FileChanges::settle, changed)) return "";
        std::string again;
        EXPECT_FALSE(changes.settled(at + FileChanges::settle * 3, again)) << "told twice";
        return changed;
    }

    qvtest::TempDir dir;
    FileChanges changes;
};

TEST_F(FileChangesTest, EachWayOfChangingTheFileIsOneChangeOthersNone) {
    const std::string watched = (dir.path() / "show.res").string();
    struct Case {
        const char* what;
        std::function<void()> act;
        bool told;
    } cases[] = {
        {"written and closed", [&] { dir.write("show.res", "new"); }, true},
        {"renamed into place",
         [&] {
             dir.write("show.res.part", "newer");
             std::filesystem::rename(dir.file("show.res.part"), watched);
         },
         true},
        {"touched", [&] { ASSERT_EQ(::utime(watched.c_str(), nullptr), 0); }, true},
        {"renamed away", [&] { std::filesystem::rename(watched, dir.file("kept.res")); }, true},
        {"made again", [&] { dir.write("show.res", "back"); }, true},
        {"removed", [&] { std::filesystem::remove(watched); }, true},
        {"another file written", [&] { dir.write("other.txt", "changed"); }, false},
        {"another file made", [&] { dir.write("new.txt", "new"); }, false},
        {"only read", [&] { EXPECT_TRUE(std::ifstream(dir.file("other.txt")).good()); }, false},
    };
    for (const Case& c : cases) {
        c.act();
        EXPECT_EQ(settled_after_read(t0), c.told ? watched : "") << c.what;
        EXPECT_FALSE(changes.pending()) << c.what;
        EXPECT_FALSE(changes.folder_gone()) << c.what;
    }
}

TEST_F(FileChangesTest, ABurstSettlesOnceAfterItsLastChange) {
    dir.write("show.res", "1");
    changes.read(t0);
    EXPECT_TRUE(changes.pending());
    EXPECT_EQ(changes.due(), t0 + FileChanges::settle);
    dir.write("show.res", "2");
    const auto later = t0 + FileChanges::settle - milliseconds(10);
    changes.read(later);
    std::string changed;
    EXPECT_FALSE(changes.settled(t0 + FileChanges::settle, changed));
    EXPECT_EQ(changes.due(), later + FileChanges::settle);
    EXPECT_TRUE(changes.settled(later + FileChanges::settle, changed));
    EXPECT_EQ(changed, (dir.path() / "show.res").string());
    EXPECT_FALSE(changes.settled(later + FileChanges::settle * 2, changed));
    EXPECT_EQ(changes.due(), FileChanges::Clock::time_point::max());
}

TEST_F(FileChangesTest, AFolderThatGoesAwayIsTold) {
    for (const bool moved : {false, true}) {
        qvtest::TempDir outer;
        const std::filesystem::path folder = outer.path() / "show";
        std::filesystem::create_directory(folder);
        std::string error;
        ASSERT_TRUE(changes.watch({folder / "show.res"}, error)) << error;
        EXPECT_FALSE(changes.folder_gone());
        if (moved)
            std::filesystem::rename(folder, outer.path() / "elsewhere");
        else
            std::filesystem::remove(folder);
        changes.read(t0);
        EXPECT_TRUE(changes.folder_gone()) << (moved ? "moved" : "removed");
        std::string changed;
        EXPECT_TRUE(changes.settled(t0 + FileChanges::settle, changed));
    }
}

TEST_F(FileChangesTest, ANewListReplacesTheOldAndAMissingFolderIsSaid) {
    std::filesystem::create_directory(dir.path() / "texts");
    std::string error;
    EXPECT_FALSE(
        changes.watch({dir.path() / "missing" / "a.txt", dir.path() / "texts" / "b.txt"}, error));
    const std::string said = "cannot watch " + (dir.path() / "missing").string() + " for " +
                             (dir.path() / "missing" / "a.txt").string() + ": ";
    EXPECT_EQ(error.rfind(said, 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;

    // show.res is no longer on the list; texts/b.txt is.
    dir.write("show.res", "unwatched now");
    EXPECT_EQ(settled_after_read(t0), "");
    dir.write("texts/b.txt", "watched");
    EXPECT_EQ(settled_after_read(t0), (dir.path() / "texts" / "b.txt").string());
}

} // namespace
