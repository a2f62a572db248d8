// Where the show's files are found: --data, else the current folder when it
// holds the archive, else the installed data folder beside the program's bin/.
#include "platform/services/data_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

using namespace platform;

namespace {

namespace fs = std::filesystem;

// A scratch tree with a folder given on the command line, a current folder
// and an installed tree (prefix/bin/quorvane, prefix/share/quorvane/); each
// folder holds the archive or not, as a case says.
struct Layout {
    bool given_holds = false;
    bool current_holds = false;
    bool installed_holds = false;
};

class Tree {
  public:
    explicit Tree(const Layout& layout) {
        for (const char* folder : {"given", "current", "prefix/bin", "prefix/share/quorvane"})
            fs::create_directories(dir_.path() / folder);
        dir_.write("prefix/bin/quorvane", "");
        if (layout.given_holds) dir_.write("given/quorvane.res", "archive");
        if (layout.current_holds) dir_.write("current/quorvane.res", "archive");
        if (layout.installed_holds) dir_.write("prefix/share/quorvane/quorvane.res", "archive");
    }
    std::string given() const { return dir_.file("given"); }
    std::string current() const { return dir_.file("current"); }
    std::string executable() const { return dir_.file("prefix/bin/quorvane"); }
    std::string installed() const { return dir_.file("prefix/share/quorvane"); }

  private:
    qvtest::TempDir dir_;
};

enum class Expect { given, current, installed };

struct Case {
    const char* what;
    bool with_given;
    Layout layout;
    Expect found;
};

TEST(DataFolderTest, DataBeatsTheCurrentFolderWhichBeatsTheInstall) {
    const Case cases[] = {
        {"--data wins over both", true, {false, true, true}, Expect::given},
        {"--data wins even without the archive", true, {false, true, false}, Expect::given},
        {"the current folder wins over the install", false, {false, true, true}, Expect::current},
        {"the install when the current folder lacks it",
         false,
         {false, false, true},
         Expect::installed},
    };
    for (const Case& c : cases) {
        const Tree tree(c.layout);
        std::string error;
        const std::string found = find_data_folder(
            {c.with_given ? tree.given() : "", "quorvane.res", tree.current(), tree.executable()},
            error);
        const std::string expected = c.found == Expect::given     ? tree.given()
                                     : c.found == Expect::current ? tree.current()
                                                                  : tree.installed();
        EXPECT_EQ(found, expected) << c.what;
        EXPECT_EQ(error, "") << c.what;
    }
}

TEST(DataFolderTest, NoShowAnywhereNamesEveryFolderLookedIn) {
    const Tree tree({false, false, false});
    std::string error;
    EXPECT_EQ(find_data_folder({"", "quorvane.res", tree.current(), tree.executable()}, error), "");
    EXPECT_EQ(error, "no show to play: quorvane.res is not in " + tree.current() + " nor in " +
                         tree.installed() + "; give its folder with --data DIR");

    // A program that cannot tell where it lives looks in the current folder only.
    error.clear();
    EXPECT_EQ(find_data_folder({"", "quorvane.res", tree.current(), ""}, error), "");
    EXPECT_EQ(error, "no show to play: quorvane.res is not in " + tree.current() +
                         "; give its folder with --data DIR");
}

TEST(DataFolderTest, DataNamingNoFolderIsRefused) {
    const Tree tree({true, true, true});
    for (const std::string& given : {tree.given() + "/none", tree.given() + "/quorvane.res"}) {
        std::string error;
        EXPECT_EQ(
            find_data_folder({given, "quorvane.res", tree.current(), tree.executable()}, error),
            "");
        EXPECT_EQ(error, "--data: no such folder: " + given);
    }
}

TEST(DataFolderTest, TheInstalledFolderIsFoundFromTheProgramsOwnFolder) {
    EXPECT_EQ(installed_data_folder("/usr/bin/quorvane"), "/usr/share/quorvane");
    EXPECT_EQ(installed_data_folder("/tmp/x/usr/bin/quorvane"), "/tmp/x/usr/share/quorvane");
    EXPECT_EQ(installed_data_folder(""), "");
    // The test program itself, as the kernel names it.
    EXPECT_EQ(fs::path(executable_path()).filename(), "platform_tests");
    EXPECT_TRUE(fs::path(executable_path()).is_absolute());
}

} // namespace
