#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace qvtest;

bool empty_folder(const std::filesystem::path& path) {
    return std::filesystem::is_directory(path) && std::filesystem::is_empty(path);
}

TEST(TempDir, GoesWithItsTest) {
    std::filesystem::path kept;
    {
        TempDir dir;
        kept = dir.path();
        dir.write("b.txt", std::string("x"));
        EXPECT_TRUE(std::filesystem::exists(dir.file("b.txt")));
    }
    EXPECT_FALSE(std::filesystem::exists(kept));
}

// A process that ends with exit() from inside a test runs no destructors:
// its own folders go at exit, its parent's stay.
TEST(TempDirDeathTest, AProcessThatExitsTakesItsOwnFoldersOnly) {
    for (const char* style : {"fast", "threadsafe"}) {
        GTEST_FLAG_SET(death_test_style, style);
        TempDir outer;
        EXPECT_EXIT(
            {
                setenv("TMPDIR", outer.path().c_str(), 1);
                TempDir inner;
                inner.write("left.txt", std::string("x"));
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "")
            << style;
        EXPECT_TRUE(empty_folder(outer.path())) << style;
    }
}

} // namespace
