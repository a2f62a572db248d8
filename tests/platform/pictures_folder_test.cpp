// The user's pictures folder: $XDG_PICTURES_DIR, else user-dirs.dirs, else
// ~/Pictures.
#include "platform/hosts/window/pictures_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

using namespace platform;

namespace {

// Each case parses one settings text with "/home/u" as the home folder; an empty expected string
// means no usable line was found. "$HOME" is expanded alone or before "/", but not as part of
// "$HOMEWARD"; an escaped quote stays a literal quote; when the key appears twice, a later good
// line wins, while a later relative one leaves the earlier value standing.
TEST(PicturesFolderTest, ReadsTheSettingLineOfUserDirs) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/u/Bilder"},
        {"XDG_PICTURES_DIR=\"/srv/shots\"\n", "/srv/shots"},
        {"  XDG_PICTURES_DIR=\"$HOME\"\n", "/home/u"},
        {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Pics\"\n", "/home/u/Pics"},
        {"XDG_PICTURES_DIR=\"$HOME/My \\\"Shots\\\"\"\n", "/home/u/My \"Shots\""},
        {"XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"\n", "/home/u/b"},
        {"XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"relative\"\n", "/home/u/a"},
        // What is not a good line is passed over.
        {"# XDG_PICTURES_DIR=\"$HOME/commented\"\n", ""},
        {"XDG_PICTURES_DIR=$HOME/unquoted\n", ""},
        {"XDG_PICTURES_DIR=\"relative/path\"\n", ""},
        {"XDG_PICTURES_DIR=\"$HOMEWARD/x\"\n", ""},
        {"XDG_PICTURES_DIR=\"$HOME/unclosed\n", ""},
        {"XDG_PICTURES_DIRS=\"/srv/x\"\n", ""},
        {"", ""},
    };
    // The case text is printed with any mismatch, so a failing line can be told apart from the
    // rest.
    for (const Case& c : cases)
        EXPECT_EQ(pictures_dir_from_user_dirs(c.text, "/home/u"), c.expected) << c.text;
    // With no home folder, "$HOME" means nothing.
    EXPECT_EQ(pictures_dir_from_user_dirs("XDG_PICTURES_DIR=\"$HOME/x\"\n", ""), "");
}

// As the cases show, the three fields are the environment's pictures folder, the home folder and a
// config folder; the result falls through them in that order.
TEST(PicturesFolderTest, EnvironmentThenUserDirsThenPicturesInHome) {
    qvtest::TempDir dir;
    const std::string home = dir.file("home");
    std::filesystem::create_directories(home + "/.config");
    std::filesystem::create_directories(dir.path() / "elsewhere");
    const std::string config_elsewhere = dir.file("elsewhere");
    dir.write("elsewhere/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Elsewhere\"\n");

    // No settings file yet.
    EXPECT_EQ(pictures_folder({"", home, ""}), home + "/Pictures");
    // An absolute environment value is taken at once; a relative one is ignored and the search
    // falls through to home + "/Pictures".
    EXPECT_EQ(pictures_folder({"/srv/env", home, ""}), "/srv/env");
    EXPECT_EQ(pictures_folder({"not/absolute", home, ""}), home + "/Pictures");

    // Once home/.config/user-dirs.dirs exists it is read. An absolute config folder is read
    // instead of it. The environment value still comes first, and a relative config folder is
    // passed over in favour of home/.config.
    dir.write("home/.config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    EXPECT_EQ(pictures_folder({"", home, ""}), home + "/Bilder");
    EXPECT_EQ(pictures_folder({"", home, config_elsewhere}), home + "/Elsewhere");
    EXPECT_EQ(pictures_folder({"/srv/env", home, config_elsewhere}), "/srv/env");
    EXPECT_EQ(pictures_folder({"", home, "relative"}), home + "/Bilder");

    // With no home and no environment value, nothing is returned, even when the config folder's
    // file is readable, because its "$HOME" has nothing to expand to.
    EXPECT_EQ(pictures_folder({"", "", ""}), "");
    EXPECT_EQ(pictures_folder({"", "", config_elsewhere}), "");
}

} // namespace
