/*
 * Checks ArchiveWriter's output by reading its bytes back by hand with zlib and a little-endian
 * reader, its name rule, and that write_file leaves only the finished archive behind.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/temp_dir.h"
#include "tools/lib/archive_writer.h"

using namespace qvtest;
using qvtools::Bytes;

namespace {

// The buffer is sized to the expected length; uncompress lowers n to what it wrote, so a short
// result shows up as a mismatch.
Bytes inflate_all(const Bytes& packed, std::size_t size) {
    Bytes out(size);
    uLongf n = static_cast<uLongf>(size);
    EXPECT_EQ(uncompress(out.data(), &n, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
    out.resize(n);
    return out;
}

// The top byte is widened to unsigned first: shifting a promoted byte of 128 or more left by 24
// would overflow int.
std::uint32_t u32(const Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// The bytes on disk, read back by hand: data, then 31-byte records (name,
// size, packed size, offset, aux), then the count.
TEST(ArchiveWriter, LaysOutDataDirectoryAndCount) {
    qvtools::ArchiveWriter w;
    std::string error;
    const std::vector<std::pair<std::string, Bytes>> entries = {
        {"general.txt", Bytes(500, 'g')}, {"x", noise(3000)}, {"empty", {}}};
    std::uint32_t aux = 7;
    for (const auto& [name, bytes] : entries)
        ASSERT_TRUE(w.add(name, bytes, aux++, error)) << error;
    Bytes b = w.build();
    ASSERT_EQ(u32(b, b.size() - 4), 3u);
    // The count takes the last 4 bytes and each of the 3 records 31, so the directory starts 97
    // bytes before the end.
    std::size_t dir = b.size() - 4 - 3 * 31;
    std::uint32_t offset = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::uint8_t* r = &b[dir + 31 * i];
        // The name ends at its first zero byte; the rest of the 15-byte field must be zeros too.
        std::string name(reinterpret_cast<const char*>(r));
        EXPECT_EQ(name, entries[i].first);
        for (std::size_t k = name.size(); k < 15; ++k)
            EXPECT_EQ(r[k], 0);
        std::size_t at = dir + 31 * i;
        // Record layout: name at 0, size at 15, packed size at 19, offset at 23, aux at 27.
        std::uint32_t size = u32(b, at + 15), packed = u32(b, at + 19);
        EXPECT_EQ(size, entries[i].second.size());
        EXPECT_EQ(u32(b, at + 23), offset);
        EXPECT_EQ(u32(b, at + 27), 7 + i);
        Bytes data(b.begin() + offset, b.begin() + offset + packed);
        EXPECT_EQ(inflate_all(data, size), entries[i].second);
        offset += packed;
    }
    // Packed data lies end to end from byte 0, so the offsets add up to where the directory
    // begins.
    EXPECT_EQ(offset, dir);
}

TEST(ArchiveWriter, NamesMustFitTheFifteenByteField) {
    // Names of 1 to 14 bytes fit; 15 bytes, an empty name or an embedded zero byte are refused.
    const std::pair<std::string, bool> cases[] = {
        {"", false},
        {"a", true},
        {"fourteen.chars", true},
        {"fifteen.chars.x", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& [name, ok] : cases) {
        qvtools::ArchiveWriter w;
        std::string error;
        EXPECT_EQ(w.add(name, Bytes{1}, 0, error), ok) << name;
        EXPECT_EQ(error.empty(), ok) << error;
        // A refused name adds no entry and sets an error.
        EXPECT_EQ(w.entries().size(), ok ? 1u : 0u);
    }
}

TEST(ArchiveWriter, WriteFileLeavesNothingBehindOnFailure) {
    TempDir dir;
    qvtools::ArchiveWriter w;
    std::string error;
    ASSERT_TRUE(w.add("a", Bytes(10, 1), 0, error));
    ASSERT_TRUE(w.write_file(dir.file("a.res"), error)) << error;
    EXPECT_EQ(read_bytes(dir.file("a.res")), w.build());
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.res.part")));
    // A missing folder fails, and the error names the path asked for.
    EXPECT_FALSE(w.write_file(dir.file("no/such/folder/a.res"), error));
    EXPECT_NE(error.find("no/such/folder/a.res"), std::string::npos) << error;

    // The whole archive is written to a.res.part, but the rename fails (a
    // folder holds the name): the part goes and the folder stays as it was.
    std::filesystem::create_directory(dir.file("taken.res"));
    dir.write("taken.res/inside", "x");
    error.clear();
    EXPECT_FALSE(w.write_file(dir.file("taken.res"), error));
    EXPECT_EQ(error, "cannot write '" + dir.file("taken.res") + "': Is a directory");
    EXPECT_FALSE(std::filesystem::exists(dir.file("taken.res.part")));
    EXPECT_EQ(read_bytes(dir.file("taken.res/inside")), Bytes{'x'});
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // Only the two names made by the test remain: no .part file survives either failure.
    EXPECT_EQ(names, (std::vector<std::string>{"a.res", "taken.res"}));
}

} // namespace
