// F12's screenshot file: a new file named after the frame, never written
// through an existing name, in the pictures folder when the start folder
// cannot be written.
#include "platform/hosts/window/screenshot_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

using namespace platform;

namespace {

namespace fs = std::filesystem;

IndexedPng picture() {
    IndexedPng p;
    p.width = 4;
    p.height = 2;
    p.pixels = {0, 1, 2, 3, 3, 2, 1, 0};
    p.palette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    return p;
}

void expect_picture(const std::string& path) {
    IndexedPng in;
    std::string error;
    ASSERT_TRUE(read_indexed_png(path, in, error)) << error;
    EXPECT_EQ(in.pixels, picture().pixels);
    EXPECT_EQ(in.palette, picture().palette);
}

TEST(ScreenshotFileTest, WritesANewFileNamedAfterTheFrame) {
    qvtest::TempDir dir;
    const std::string folder = dir.file("start");
    fs::create_directory(folder);
    EXPECT_EQ(save_screenshot(picture(), 42, folder, dir.file("pictures")),
              "wrote " + folder + "/screenshot-000042.png");
    expect_picture(folder + "/screenshot-000042.png");
    EXPECT_EQ(save_screenshot(picture(), 42, folder, dir.file("pictures")),
              "wrote " + folder + "/screenshot-000042-1.png");
    expect_picture(folder + "/screenshot-000042-1.png");
    EXPECT_FALSE(fs::exists(dir.path() / "pictures")); // not needed, not made
}

// Whatever stands under a name, a file or a link (to a file, to a missing
// one, to a folder), is left as it was and the next name is taken.
TEST(ScreenshotFileTest, NeverWritesThroughWhatStandsUnderTheName) {
    qvtest::TempDir dir;
    const std::string folder = dir.file("start");
    fs::create_directory(folder);
    const std::string victim = dir.write("victim.txt", "precious");
    fs::create_directory(dir.path() / "victim_dir");
    dir.write("start/screenshot-000007.png", "an earlier one");
    fs::create_symlink(victim, folder + "/screenshot-000007-1.png");
    fs::create_symlink(dir.file("not_yet_there"), folder + "/screenshot-000007-2.png");
    fs::create_symlink(dir.file("victim_dir"), folder + "/screenshot-000007-3.png");

    EXPECT_EQ(save_screenshot(picture(), 7, folder, ""),
              "wrote " + folder + "/screenshot-000007-4.png");
    expect_picture(folder + "/screenshot-000007-4.png");
    EXPECT_EQ(qvtest::read_bytes(victim), qvtest::read_bytes(dir.write("same.txt", "precious")));
    EXPECT_EQ(qvtest::read_bytes(folder + "/screenshot-000007.png").size(), 14u);
    EXPECT_FALSE(fs::exists(dir.file("not_yet_there")));
    EXPECT_TRUE(fs::is_empty(dir.path() / "victim_dir"));
}

TEST(ScreenshotFileTest, AStartFolderThatCannotBeWrittenSendsItToThePicturesFolder) {
    qvtest::TempDir dir;
    const std::string pictures = dir.file("Pictures");
    // A folder that is gone (as when the start folder was removed), and a
    // "folder" that is a file: neither can take the screenshot.
    const std::string gone = dir.file("gone");
    const std::string not_a_folder = dir.write("plain", "");
    struct Case {
        std::string folder;
        std::string reason;
        std::string name;
    };
    const Case cases[] = {
        {gone, "No such file or directory", "screenshot-000009.png"},
        {not_a_folder, "Not a directory", "screenshot-000009-1.png"},
    };
    for (const Case& c : cases) {
        // The pictures folder is made when missing, then used as it is.
        EXPECT_EQ(save_screenshot(picture(), 9, c.folder, pictures),
                  "wrote " + pictures + "/" + c.name + " (" + c.folder +
                      " cannot be written: " + c.reason + ")");
        expect_picture(pictures + "/" + c.name);
    }
    // Neither folder: both named, nothing written.
    const std::string no_parent = dir.file("none/Pictures");
    EXPECT_EQ(save_screenshot(picture(), 9, gone, no_parent),
              gone + " cannot be written: No such file or directory; " + no_parent +
                  " cannot be made: No such file or directory");
    EXPECT_EQ(save_screenshot(picture(), 9, gone, ""),
              gone + " cannot be written: No such file or directory");
    EXPECT_FALSE(fs::exists(dir.path() / "none"));
}

} // namespace
