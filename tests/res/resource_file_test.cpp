/*
 * Tests the resource archive reader `IRESFILE` on archives built by the fixture's `ArchiveWriter`.
 * The construction, lookup and read steps are checked in turn. Construction reads the directory
 * and, when something is wrong, prints one line and keeps no entries. `find` and `open` look names
 * up with letters folded. Each `open` returns a caller-owned `IFILE` read through `read_all`.
 * Death tests check that opening a missing entry, or a removed archive, ends the run with status
 * 1. The damaged-directory cases patch bytes of a good two-entry archive, so their offsets assume
 * that layout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <unistd.h>

#include "res/resource_file.h"
#include "res/zlib_stream.h"
#include "tests/res/archive_fixture.h"

using namespace qvtest;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

// Reads 1000 bytes at a time until `read` returns 0; a short read in between does not stop it.
Bytes read_all(IFILE& s) {
    Bytes out, block(1000);
    std::uint32_t n;
    while ((n = s.read(block.data(), 1000)) > 0)
        out.insert(out.end(), block.begin(), block.begin() + n);
    return out;
}

Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Opening `name` ends the run with the missing-entry message on standard
// output (moved onto standard error here, where the death test looks).
void expect_missing(IRESFILE& archive, const char* name) {
    std::string message = std::string("Unable to open '") + name + "' in ressources !\n";
    // In the child, stdout is flushed and then fd 1 is pointed at fd 2, so `exactly` sees the
    // message the reader prints on standard output.
    EXPECT_EXIT(
        {
            std::fflush(stdout);
            ::dup2(2, 1);
            archive.open(name);
        },
        testing::ExitedWithCode(1), exactly(message));
}

struct Fold {
    const char* stored;
    const char* asked;
    bool equal;
};

TEST(ResourceFile, NamesCompareWithOnlyAToZFolded) {
    const Fold cases[] = {
        {"menu1.pal", "MENU1.PAL", true},
        {"MENU1.PAL", "menu1.pal", true},
        {"Menu1.Pal", "mENU1.pAL", true},
        {"menu1.pal", "menu1.pa", false},
        {"menu1.pa", "menu1.pal", false},
        {"a[", "A[", true},
        {"a{", "a[", false},
        {"@", "`", false},
        {"\xe9t\xe9", "\xc9T\xc9", false},
        {"", "", true},
    };
    for (const Fold& c : cases) {
        EXPECT_EQ(names_equal(c.stored, c.asked), c.equal) << c.stored << " / " << c.asked;
        // The empty name is checked with `names_equal` only and never written to an archive.
        if (c.stored[0] == '\0') continue;
        TempDir dir;
        qvtools::ArchiveWriter writer;
        add(writer, c.stored, text("x"));
        IRESFILE archive(write_archive(dir, writer).c_str());
        // `find` gives the entry's index, 0 here as it is the only entry, or -1 for no match.
        EXPECT_EQ(archive.find(c.asked), c.equal ? 0 : -1) << c.stored << " / " << c.asked;
    }
}

TEST(ResourceFile, TheEarlierOfTwoEqualNamesWins) {
    TempDir dir;
    qvtools::ArchiveWriter writer;
    add(writer, "other", text("0"));
    add(writer, "Same.txt", text("one"));
    add(writer, "same.TXT", text("two"));
    IRESFILE archive(write_archive(dir, writer).c_str());
    std::unique_ptr<IFILE> s(archive.open("SAME.txt"));
    // Both later names fold to "SAME.txt"; the stream must come from the first one written.
    EXPECT_EQ(read_all(*s), text("one"));
}

// The directory record is offset-third on disk and offset-first in memory;
// aux is carried whatever its value.
TEST(ResourceFile, DirectoryFieldsComeBackAsWritten) {
    TempDir dir;
    qvtools::ArchiveWriter writer;
    // Includes all bits set, to show that `aux` passes through as a plain 32-bit value.
    const std::uint32_t auxes[] = {0, 0xFFFFFFFFu, 0x12345678u};
    add(writer, "a", lines_text(100), auxes[0]);
    add(writer, "fourteen.chars", noise(3000), auxes[1]);
    add(writer, "c", {}, auxes[2]);
    IRESFILE archive(write_archive(dir, writer).c_str());
    ASSERT_EQ(archive.count, 3u);
    // Entries' packed data is expected back to back from offset 0, in the order written.
    std::uint32_t offset = 0;
    for (std::uint32_t i = 0; i < 3; ++i) {
        const qvtools::ArchiveEntry& w = writer.entries()[i];
        const ResEntry& r = archive.directory[i];
        EXPECT_STREQ(r.name, w.name.c_str());
        EXPECT_EQ(r.size, w.size);
        EXPECT_EQ(r.packed_size, w.packed.size());
        EXPECT_EQ(r.offset, offset);
        EXPECT_EQ(r.aux, auxes[i]);
        offset += r.packed_size;
    }
}

TEST(ResourceFile, AnArchiveOfFourZeroBytesIsOpenAndEmpty) {
    TempDir dir;
    // Four zero bytes are just an entry count of 0, which is a whole archive with nothing in it.
    std::string path = dir.write("empty.res", Bytes(4, 0));
    CaptureStderr();
    IRESFILE archive(path.c_str());
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_TRUE(archive.is_open());
    EXPECT_FALSE(archive.damaged);
    EXPECT_EQ(archive.count, 0u);
    expect_missing(archive, "menu1.pal");
}

TEST(ResourceFile, AMissingArchiveIsSilentUntilTheFirstOpen) {
    TempDir dir;
    CaptureStdout();
    CaptureStderr();
    // A missing archive prints nothing when constructed; the failure shows only at the first
    // `open`.
    IRESFILE archive(dir.file("quorvane.res").c_str());
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_FALSE(archive.is_open());
    EXPECT_EQ(archive.count, 0u);
    EXPECT_EQ(archive.directory, nullptr);
    expect_missing(archive, "menu1.pal");
}

TEST(ResourceFile, TwoStreamsOverOneEntryAreIndependent) {
    TempDir dir;
    qvtools::ArchiveWriter writer;
    Bytes data = lines_text(20000);
    add(writer, "a.txt", data);
    IRESFILE archive(write_archive(dir, writer).c_str());
    std::unique_ptr<IFILE> first(archive.open("a.txt"));
    std::unique_ptr<IFILE> second(archive.open("a.txt"));
    Bytes head(5000);
    // The first stream is left part-way through while the second reads everything. The first must
    // then continue from byte 5000, so the two share no position.
    ASSERT_EQ(first->read(head.data(), 5000), 5000u);
    EXPECT_EQ(read_all(*second), data);
    Bytes rest = read_all(*first);
    head.insert(head.end(), rest.begin(), rest.end());
    EXPECT_EQ(head, data);
}

TEST(ResourceFile, AnEntryBetweenOthersInflatesToExactlyItsSize) {
    TempDir dir;
    qvtools::ArchiveWriter writer;
    add(writer, "before", noise(5000, 1));
    add(writer, "middle", noise(7000, 2));
    add(writer, "after", noise(5000, 3));
    IRESFILE archive(write_archive(dir, writer).c_str());
    std::unique_ptr<IFILE> s(archive.open("middle"));
    EXPECT_EQ(read_all(*s), noise(7000, 2));
}

TEST(ResourceFile, StreamsOutliveTheArchive) {
    TempDir dir;
    qvtools::ArchiveWriter writer;
    add(writer, "a", lines_text(3000));
    auto archive = std::make_unique<IRESFILE>(write_archive(dir, writer).c_str());
    std::unique_ptr<IFILE> s(archive->open("a"));
    // The archive is destroyed before the stream is read, so the stream must not depend on it.
    archive.reset();
    EXPECT_EQ(read_all(*s), lines_text(3000));
}

TEST(ResourceFile, AnArchiveRemovedAfterOpeningEndsTheRunOnTheNextOpen) {
    TempDir dir;
    qvtools::ArchiveWriter writer;
    add(writer, "a", lines_text(30));
    std::string path = write_archive(dir, writer);
    IRESFILE archive(path.c_str());
    // Removed after construction, so the next `open` must reopen the file by name, and fails.
    std::filesystem::remove(path);
    EXPECT_EXIT(archive.open("a"), testing::ExitedWithCode(1),
                exactly("IRESFILE:" + path + ": cannot open the file again for entry 0\n"));
}

TEST(ResourceFile, AFileNameTooLongToStoreGivesNoArchive) {
    std::string name(300, 'x');
    CaptureStderr();
    IRESFILE archive(name.c_str());
    // The limit is 254 characters; the reader refuses the name with one line and no archive.
    EXPECT_EQ(GetCapturedStderr(), "IRESFILE:" + name + ": file name longer than 254 characters\n");
    EXPECT_FALSE(archive.is_open());
    EXPECT_EQ(archive.count, 0u);
}

// Damaged directories: built from a good archive of two entries ("a", "b")
// by changing its bytes.  Each gives one line naming the file and the damage,
// and no entries; the run then ends as a missing entry.
constexpr std::size_t rec = 31;

// Writes v little-endian into four bytes at `at`.
void set_u32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::size_t record(const Bytes& b, std::size_t i) {
    // The directory is the last 4 + 2 * 31 bytes, with the entry count in the final 4. This offset
    // holds only for the two-entry archives built here.
    return b.size() - 4 - 2 * rec + i * rec;
}
std::size_t directory_start(const Bytes& b) {
    return b.size() - 4 - 2 * rec;
}
std::uint32_t get_u32(const Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
// Byte offsets within a 31-byte record; the 15 bytes before `size_field` hold the name.
enum Field { size_field = 15, packed_field = 19, offset_field = 23 };

struct Broken {
    const char* what;
    void (*damage)(Bytes& archive);
    std::string (*message)(const Bytes& damaged);
};

const Broken broken[] = {
    {"empty_file", [](Bytes& b) { b.clear(); },
     [](const Bytes&) {
         return std::string("file of 0 bytes is too short for the 4-byte entry count");
     }},
    {"three_bytes",
     [](Bytes& b) {
         b = {2, 0, 0};
     },
     [](const Bytes&) {
         return std::string("file of 3 bytes is too short for the 4-byte entry count");
     }},
    {"count_one_past_the_file",
     [](Bytes& b) {
         // One record more than the bytes before the count could hold.
         set_u32(b, b.size() - 4, static_cast<std::uint32_t>((b.size() - 4) / rec + 1));
     },
     [](const Bytes& b) {
         return "directory of " + std::to_string(get_u32(b, b.size() - 4)) +
                " entries does not fit in a file of " + std::to_string(b.size()) + " bytes";
     }},
    {"count_of_four_billion", [](Bytes& b) { set_u32(b, b.size() - 4, 0xFFFFFFFFu); },
     [](const Bytes& b) {
         return "directory of 4294967295 entries does not fit in a file of " +
                std::to_string(b.size()) + " bytes";
     }},
    {"data_one_byte_into_the_directory",
     [](Bytes& b) {
         // Moving entry 1 one byte on makes its data end one byte past the directory's start.
         set_u32(b, record(b, 1) + offset_field, get_u32(b, record(b, 1) + offset_field) + 1);
     },
     [](const Bytes& b) {
         return "entry 1 ('b') has data at " +
                std::to_string(get_u32(b, record(b, 1) + offset_field)) + "+" +
                std::to_string(get_u32(b, record(b, 1) + packed_field)) +
                ", beyond the directory at " + std::to_string(directory_start(b));
     }},
    {"offset_that_wraps_in_32_bits",
     [](Bytes& b) {
         // 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits, which would look in range. The expected
         // message still reports it as beyond the directory.
         set_u32(b, record(b, 0) + offset_field, 0xFFFFFFF0u);
         set_u32(b, record(b, 0) + packed_field, 0x20);
     },
     [](const Bytes& b) {
         return "entry 0 ('a') has data at 4294967280+32, beyond the directory at " +
                std::to_string(directory_start(b));
     }},
    {"packed_size_of_four_gigabytes",
     [](Bytes& b) { set_u32(b, record(b, 0) + packed_field, 0xFFFFFFFFu); },
     [](const Bytes& b) {
         return "entry 0 ('a') has data at 0+4294967295, beyond the directory at " +
                std::to_string(directory_start(b));
     }},
    {"name_without_an_end", [](Bytes& b) { std::memset(&b[record(b, 1)], 'n', 15); },
     [](const Bytes&) { return std::string("entry 1 has a name without an end in its 15 bytes"); }},
};

class BrokenTest : public testing::TestWithParam<Broken> {};

TEST_P(BrokenTest, OneLineNamingTheFileThenNoEntries) {
    const Broken& c = GetParam();
    TempDir dir;
    qvtools::ArchiveWriter writer;
    add(writer, "a", lines_text(300));
    add(writer, "b", noise(200));
    Bytes bytes = writer.build();
    // Damage is applied to the bytes from `build` before they are written, so `message` sees
    // exactly the damaged file.
    c.damage(bytes);
    std::string path = dir.write("broken.res", bytes);
    CaptureStdout();
    CaptureStderr();
    IRESFILE archive(path.c_str());
    // Exactly one line on standard error and nothing on standard output.
    EXPECT_EQ(GetCapturedStderr(), "IRESFILE:" + path + ": " + c.message(bytes) + "\n");
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_TRUE(archive.is_open());
    EXPECT_TRUE(archive.damaged);
    EXPECT_EQ(archive.count, 0u);
    EXPECT_EQ(archive.directory, nullptr);
    // With no entries kept, even the good entry "a" is now missing.
    expect_missing(archive, "a");
}

INSTANTIATE_TEST_SUITE_P(Directory, BrokenTest, testing::ValuesIn(broken),
                         [](const testing::TestParamInfo<Broken>& info) {
                             return std::string(info.param.what);
                         });

// Data that ends exactly where the directory starts is whole, not damaged.
TEST(ResourceFile, DataEndingAtTheDirectoryIsAccepted) {
    TempDir dir;
    qvtools::ArchiveWriter writer;
    add(writer, "a", lines_text(300));
    Bytes bytes = writer.build();
    // The single entry starts at 0 and its packed size equals the directory's start, so its data
    // ends exactly where the directory begins.
    ASSERT_EQ(get_u32(bytes, bytes.size() - 4 - rec + packed_field), bytes.size() - 4 - rec);
    IRESFILE archive(dir.write("edge.res", bytes).c_str());
    EXPECT_FALSE(archive.damaged);
    EXPECT_EQ(archive.count, 1u);
}

// On Linux a folder opens for reading like a file; its size or its reads
// then fail, and the archive is damaged, with one line on standard error.
TEST(ResourceFile, AFolderIsNoArchive) {
    TempDir dir;
    CaptureStderr();
    IRESFILE archive(dir.path().c_str());
    std::string err = GetCapturedStderr();
    EXPECT_EQ(archive.count, 0u);
    EXPECT_TRUE(archive.is_open());
    EXPECT_TRUE(archive.damaged);
    EXPECT_EQ(archive.directory, nullptr);
    EXPECT_EQ(err.rfind("IRESFILE:" + dir.path().string() + ": ", 0), 0u) << err;
    // The exact text depends on which call fails on a folder, so only the prefix and a single line
    // are checked.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.back(), '\n');
}

} // namespace
