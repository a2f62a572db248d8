#include <gtest/gtest.h>

#include <unistd.h>

#include "res/dos_file.h"
#include "tests/support/temp_dir.h"

using namespace qvtest;

namespace {

struct Step {
    std::uint32_t got;
    bool at_end;
};

struct PlainRead {
    std::size_t file_size;
    std::uint32_t n;
    std::vector<Step> steps;
};

// at_end of a plain file turns true only once a read has tried to pass the end.
TEST(DosInputFile, ReadsAndReportsTheEndLate) {
    const PlainRead cases[] = {
        {1500, 1024, {{1024, false}, {476, true}, {0, true}}},
        {1024, 1024, {{1024, false}, {0, true}}},
        {0, 1024, {{0, true}, {0, true}}},
        {10, 0, {{0, false}, {0, false}}},
    };
    for (const PlainRead& c : cases) {
        TempDir dir;
        std::vector<std::uint8_t> data = noise(c.file_size);
        IDOSIFILE f(dir.write("plain.bin", data).c_str());
        std::vector<std::uint8_t> got, buffer(c.n + 1);
        for (const Step& s : c.steps) {
            std::uint32_t n = f.read(buffer.data(), c.n);
            EXPECT_EQ(n, s.got) << c.file_size << "/" << c.n;
            EXPECT_EQ(f.at_end(), s.at_end) << c.file_size << "/" << c.n;
            got.insert(got.end(), buffer.begin(), buffer.begin() + n);
        }
        if (c.n > 0) {
            EXPECT_EQ(got, data);
        }
    }
}

TEST(DosInputFile, CloseThenDestroyClosesOnce) {
    TempDir dir;
    auto* f = new IDOSIFILE(dir.write("x", std::string("abc")).c_str());
    f->close();
    EXPECT_EQ(f->file, nullptr);
    f->close();
    std::uint8_t b[4];
    EXPECT_EQ(f->read(b, 4), 0u);
    delete static_cast<IFILE*>(f); // through the interface, as every owner does
}

TEST(DosOutputFile, WritesWhatAPlainReadGetsBack) {
    TempDir dir;
    std::string path = dir.file("out.bin");
    std::vector<std::uint8_t> data = noise(5000);
    {
        IDOSOFILE out(path.c_str());
        out.write(data.data(), 3000);
        out.write(data.data() + 3000, 2000);
        out.close();
        out.close();
    }
    EXPECT_EQ(read_bytes(path), data);
}

// Fatal paths: the message is the system's own, on standard output (moved
// onto standard error here, where the death test looks).
#define EXPECT_FATAL(statement, status, message)                                                   \
    EXPECT_EXIT(                                                                                   \
        {                                                                                          \
            std::fflush(stdout);                                                                   \
            ::dup2(2, 1);                                                                          \
            statement;                                                                             \
        },                                                                                         \
        testing::ExitedWithCode(status), exactly(message))

TEST(DosFilesDeathTest, AFileThatCannotBeOpenedEndsTheRunWith255) {
    TempDir dir;
    std::string missing = dir.file("no/such.file");
    EXPECT_FATAL(IDOSIFILE f(missing.c_str()), 255, "\nERROR: Unable to open " + missing + " \n\n");
    EXPECT_FATAL(IDOSOFILE f(missing.c_str()), 255, "\nERROR: Unable to open " + missing + " \n\n");
}

// /dev/full takes the open and refuses every byte: a write larger than the
// stdio buffer fails at once, a small one when close flushes it.  Either way
// the run ends with status 1, never as a success.
TEST(DosFilesDeathTest, ALostWriteEndsTheRunWithStatus1) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    std::vector<std::uint8_t> big(1 << 20), small(10);
    EXPECT_FATAL(IDOSOFILE f("/dev/full");
                 f.write(big.data(), 1 << 20), 1, "IDOSOFILE:WRITE ERROR\n");
    EXPECT_FATAL(IDOSOFILE f("/dev/full"); f.write(small.data(), 10);
                 f.close(), 1, "IDOSOFILE:WRITE ERROR\n");
    EXPECT_FATAL(
        {
            IDOSOFILE f("/dev/full");
            f.write(small.data(), 10);
        },
        1, "IDOSOFILE:WRITE ERROR\n");
}

} // namespace
