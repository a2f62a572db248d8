// The starter that `qvres new` writes: every file its manifest names, a
// font's sheet too, at the same places relative to it, and the song; only
// into a new or empty folder, and nothing left behind when it fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/starter.h"

using namespace qvtest;

namespace {

namespace fs = std::filesystem;

// A small starter: a text in a subfolder, a font source and its sheet, a
// picture and its palette from one PNG, and a song beside the folder.
struct SmallStarter {
    TempDir dir;
    qvtools::Starter starter;

    SmallStarter() {
        fs::create_directories(dir.path() / "show/texts");
        fs::create_directories(dir.path() / "show/fonts");
        dir.write("show/manifest", std::string("# a show\n"
                                               "general.txt file texts/general.txt\n"
                                               "font.fnt    font fonts/font.font\n"
                                               "debut1.raw  picture slide.png\n"
                                               "debut1.pal  palette slide.png\n"));
        dir.write("show/texts/general.txt", std::string("text\r\n"));
        dir.write("show/fonts/font.font",
                  std::string("sheet glyphs.png\ncell 8 8\ncolumns 16\nchars 33 40\nspace 3\n"));
        dir.write("show/fonts/glyphs.png", std::string("sheet"));
        dir.write("show/slide.png", std::string("slide"));
        dir.write("show/unnamed.png", std::string("not in the manifest"));
        dir.write("song.s3m", std::string("song"));
        starter = {dir.path() / "show/manifest", dir.path() / "song.s3m"};
    }
};

std::set<std::string> files_in(const fs::path& folder) {
    std::set<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (!e.is_directory()) found.insert(fs::relative(e.path(), folder).string());
    return found;
}

TEST(Starter, WritesEveryFileTheManifestNamesAndTheSong) {
    const SmallStarter s;
    const TempDir out;
    for (const char* into : {"new/deeper", "empty"}) {
        if (std::string(into) == "empty") fs::create_directory(out.path() / into);
        const fs::path dir = out.path() / into;
        std::vector<fs::path> written;
        std::string error;
        ASSERT_TRUE(qvtools::write_starter(s.starter, dir, written, error)) << error;
        const std::set<std::string> want = {"manifest",        "texts/general.txt",
                                            "fonts/font.font", "fonts/glyphs.png",
                                            "slide.png",       "module.qvr"};
        EXPECT_EQ(files_in(dir), want) << into;
        EXPECT_EQ(std::set<std::string>(written.begin(), written.end()), want) << into;
        for (const std::string& f : want) {
            const fs::path from = f == "module.qvr" ? s.starter.song : s.dir.path() / "show" / f;
            EXPECT_EQ(read_bytes(dir / f), read_bytes(from.string())) << f;
        }
    }
}

// A folder that holds anything, or a file where the folder should be, is
// refused before anything is written; what is there stays as it was.
TEST(Starter, RefusesAFolderThatHoldsFilesAndWritesOverNothing) {
    const SmallStarter s;
    const struct {
        const char* what;
        void (*make)(const TempDir&);
        std::string error; // after the folder's name
    } cases[] = {
        {"a file in it",
         [](const TempDir& d) {
             fs::create_directory(d.path() / "show");
             d.write("show/manifest", std::string("mine"));
         },
         " holds files already; qvres new writes only into a new or empty folder, and writes "
         "over nothing"},
        {"an empty folder in it",
         [](const TempDir& d) { fs::create_directories(d.path() / "show/texts"); },
         " holds files already; qvres new writes only into a new or empty folder, and writes "
         "over nothing"},
        {"a file", [](const TempDir& d) { d.write("show", std::string("mine")); },
         " is there and is not a folder; name a new or empty folder"},
        {"a link to nowhere",
         [](const TempDir& d) { fs::create_symlink(d.path() / "nowhere", d.path() / "show"); },
         " is there and is not a folder; name a new or empty folder"},
    };
    for (const auto& c : cases) {
        const TempDir out;
        c.make(out);
        const std::set<std::string> before =
            fs::is_directory(out.path()) ? files_in(out.path()) : std::set<std::string>{};
        std::vector<fs::path> written;
        std::string error;
        EXPECT_FALSE(qvtools::write_starter(s.starter, out.path() / "show", written, error))
            << c.what;
        EXPECT_EQ(error, (out.path() / "show").string() + c.error) << c.what;
        EXPECT_TRUE(written.empty()) << c.what;
        EXPECT_EQ(files_in(out.path()), before) << c.what;
        if (std::string(c.what) == "a file in it") {
            EXPECT_EQ(read_text(out.file("show/manifest")), "mine");
        }
    }
}

// A copy that fails half way (here the song cannot be read) takes back what
// it wrote, and the folders it made.
TEST(Starter, AFailedCopyLeavesNothing) {
    SmallStarter s;
    s.starter.song = s.dir.path() / "show/texts"; // a folder: it cannot be read
    const TempDir out;
    std::vector<fs::path> written;
    std::string error;
    EXPECT_FALSE(qvtools::write_starter(s.starter, out.path() / "new/show", written, error));
    EXPECT_EQ(error, "cannot read '" + s.starter.song.string() + "'");
    EXPECT_TRUE(written.empty());
    EXPECT_TRUE(fs::is_empty(out.path()))
        << "left: " << fs::begin(fs::directory_iterator(out.path()))->path();
}

// The starter of an install (bin/ beside share/quorvane/) or of a build
// tree (content/ beside the program), whichever holds a manifest and a song.
TEST(Starter, IsFoundBesideTheProgramInstalledOrBuilt) {
    const TempDir tree;
    fs::create_directories(tree.path() / "usr/bin");
    fs::create_directories(tree.path() / "usr/share/quorvane/starter");
    fs::create_directories(tree.path() / "build/content");
    qvtools::Starter found;
    std::string error;
    const fs::path installed = tree.path() / "usr/bin/qvres";
    const fs::path built = tree.path() / "build/qvres";
    EXPECT_FALSE(qvtools::find_starter(installed, found, error));
    EXPECT_EQ(error, "the demo show's sources are not here: neither " +
                         (tree.path() / "usr/share/quorvane/starter/manifest").string() + " nor " +
                         (tree.path() / "usr/bin/content/manifest").string() +
                         " is there with its song");

    tree.write("usr/share/quorvane/starter/manifest", std::string("m"));
    EXPECT_FALSE(qvtools::find_starter(installed, found, error)) << "no song yet";
    tree.write("usr/share/quorvane/module.qvr", std::string("s"));
    ASSERT_TRUE(qvtools::find_starter(installed, found, error)) << error;
    EXPECT_EQ(found.manifest, tree.path() / "usr/share/quorvane/starter/manifest");
    EXPECT_EQ(found.song, tree.path() / "usr/share/quorvane/module.qvr");

    tree.write("build/content/manifest", std::string("m"));
    tree.write("build/module.qvr", std::string("s"));
    ASSERT_TRUE(qvtools::find_starter(built, found, error)) << error;
    EXPECT_EQ(found.manifest, tree.path() / "build/content/manifest");
    EXPECT_EQ(found.song, tree.path() / "build/module.qvr");
}

} // namespace
