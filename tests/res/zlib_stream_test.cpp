#include <gtest/gtest.h>

#include <memory>

#include "platform/machine/keyboard.h"
#include "res/resource_file.h"
#include "res/zlib_stream.h"
#include "tests/res/archive_fixture.h"

using namespace qvtest;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Opens the only entry of an archive holding `packed` stored for `size` bytes.
struct OneEntry {
    TempDir dir;
    std::unique_ptr<IRESFILE> archive;
    std::unique_ptr<IZLIBFILE> stream;

    OneEntry(Bytes packed, std::uint32_t size) {
        qvtools::ArchiveWriter writer;
        add_packed(writer, "entry", std::move(packed), size);
        archive = std::make_unique<IRESFILE>(write_archive(dir, writer).c_str());
        stream.reset(static_cast<IZLIBFILE*>(archive->open("entry")));
    }
    static OneEntry of(const Bytes& data) {
        return OneEntry(qvtools::zlib_compress(data), static_cast<std::uint32_t>(data.size()));
    }
};

struct ReadCase {
    const char* what;
    Bytes data;
    std::uint32_t chunk;
};

class PiecesTest : public testing::TestWithParam<ReadCase> {};

// Every way of cutting the reads delivers the same bytes, each read exactly
// min(chunk, what is left); at_end turns true with the last byte and every
// further read returns 0.
TEST_P(PiecesTest, DeliversTheEntryWhateverTheReadSize) {
    const ReadCase& c = GetParam();
    OneEntry e = OneEntry::of(c.data);
    ASSERT_TRUE(e.stream);
    Bytes got;
    std::uint32_t left = static_cast<std::uint32_t>(c.data.size());
    EXPECT_EQ(e.stream->at_end(), left == 0);
    Bytes buffer(c.chunk);
    while (left > 0) {
        std::uint32_t n = e.stream->read(buffer.data(), c.chunk);
        ASSERT_EQ(n, std::min(c.chunk, left));
        got.insert(got.end(), buffer.begin(), buffer.begin() + n);
        left -= n;
        EXPECT_EQ(e.stream->at_end(), left == 0);
    }
    EXPECT_EQ(got, c.data);
    EXPECT_EQ(e.stream->read(buffer.data(), c.chunk), 0u);
    EXPECT_TRUE(e.stream->at_end());
    EXPECT_TRUE(e.stream->finish());
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PiecesTest,
    testing::Values(ReadCase{"empty", {}, 1024}, ReadCase{"one byte", {42}, 1024},
                    ReadCase{"picture one read", lines_text(64000), 64000},
                    ReadCase{"picture in 1024s", lines_text(64000), 1024},
                    ReadCase{"asks for more than there is", lines_text(5000), 9000},
                    ReadCase{"noise in 1024s", noise(70000), 1024},
                    ReadCase{"noise one read", noise(70000), 70000},
                    ReadCase{"noise byte by byte", noise(9000), 1},
                    ReadCase{"exactly 1024", noise(1024), 1024}),
    [](const testing::TestParamInfo<ReadCase>& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(ZlibStream, ReadOfZeroBytesDeliversNothing) {
    OneEntry e = OneEntry::of(lines_text(100));
    std::uint8_t b = 0xAA;
    EXPECT_EQ(e.stream->read(&b, 0), 0u);
    EXPECT_EQ(b, 0xAA);
    EXPECT_FALSE(e.stream->at_end());
}

// The entry's data ends exactly at a 4096-byte block: the last byte is handed
// out while the checksum is still unread in the file.
TEST(ZlibStream, AtEndTurnsTrueBeforeTheTrailerIsRead) {
    Bytes data = noise(4096 - 2 - 5);
    Bytes packed = stored_zlib(data, 65535);
    ASSERT_EQ(packed.size(), 4096u + 4);
    OneEntry e(packed, static_cast<std::uint32_t>(data.size()));
    Bytes got(data.size());
    ASSERT_EQ(e.stream->read(got.data(), static_cast<std::uint32_t>(got.size())), data.size());
    EXPECT_EQ(got, data);
    EXPECT_TRUE(e.stream->at_end());
    EXPECT_EQ(e.stream->packed_left, 4u); // the trailer is still in the file
    EXPECT_TRUE(e.stream->finish());
}

// A stream reads no further than its packed size, even with other entries'
// data right behind it.
TEST(ZlibStream, NeverReadsIntoTheNextEntry) {
    TempDir dir;
    qvtools::ArchiveWriter writer;
    add(writer, "first", noise(9000, 7));
    add(writer, "second", noise(9000, 8));
    IRESFILE archive(write_archive(dir, writer).c_str());
    std::unique_ptr<IZLIBFILE> s(archive.open_entry(0));
    Bytes buffer(20000);
    EXPECT_EQ(s->read(buffer.data(), 20000), 9000u);
    EXPECT_EQ(s->read(buffer.data(), 20000), 0u);
    EXPECT_LE(std::ftell(s->file),
              long(archive.directory[0].offset + archive.directory[0].packed_size));
}

TEST(ZlibStream, CloseThenDestroyClosesOnce) {
    OneEntry e = OneEntry::of(lines_text(3000));
    std::uint8_t b[16];
    e.stream->close();
    EXPECT_EQ(e.stream->file, nullptr);
    e.stream->close();
    EXPECT_EQ(e.stream->read(b, 16), 0u); // a stream without a file delivers nothing
    e.stream.reset();                     // the sanitizer build sees a second fclose
}

TEST(ZlibStream, FinishRefusesAStreamLongerThanItsSize) {
    Bytes data = lines_text(3000);
    OneEntry e(qvtools::zlib_compress(data), 2999);
    Bytes got(3000);
    EXPECT_EQ(e.stream->read(got.data(), 3000), 2999u);
    EXPECT_TRUE(e.stream->at_end());
    EXPECT_FALSE(e.stream->finish());
    EXPECT_EQ(e.stream->read(got.data(), 3000), 0u);
}

struct Damage {
    const char* what;
    Bytes packed;
    std::uint32_t size;
    std::uint32_t first;    // what the first read returns
    std::string first_out;  // and prints
    std::string second_out; // what a second read prints (it returns 0)
};

// Two stored blocks: 3000 bytes, then a block whose length check fails.
Damage broken_second_block() {
    Bytes data = noise(5000);
    Bytes packed = stored_zlib(data, 3000);
    packed[2 + 5 + 3000 + 3] ^= 0xFF; // NLEN of the second block
    return {"damaged in the middle",    packed, 5000, 3000, "FUCK:Decrunched 3000 bytez\n",
            "FUCK:Decrunched 0 bytez\n"};
}

Damage broken_header() {
    Bytes packed = qvtools::zlib_compress(lines_text(2000));
    packed[0] = 0x00;
    return {"damaged header",           packed, 2000, 0, "FUCK:Decrunched 0 bytez\n",
            "FUCK:Decrunched 0 bytez\n"};
}

// packed_size 9000 of 9011: the input runs out inside the data, after 2 + 5
// bytes of framing and 8993 bytes of the stored block.
Damage packed_size_too_small() {
    Bytes data = noise(9000);
    Bytes packed = stored_zlib(data, 65535);
    packed.resize(packed.size() - 11);
    return {"packed size too small", packed, 9000, 8993, "FUCK:Decrunched 8993 bytez\n", ""};
}

// The zlib stream ends 100 bytes before the declared size: the read ends,
// it does not call inflate for ever.
Damage stream_ends_early() {
    Bytes data = lines_text(4000);
    return {"stream ends before size",
            qvtools::zlib_compress(data),
            4100,
            4000,
            "FUCK:Decrunched 4000 bytez\n",
            ""};
}

Damage bad_checksum() {
    Bytes data = lines_text(4000);
    Bytes packed = qvtools::zlib_compress(data);
    packed.back() ^= 1;
    return {"bad checksum", packed, 4000, 4000, "FUCK:Decrunched 4000 bytez\n", ""};
}

class DamageTest : public testing::TestWithParam<Damage> {
  protected:
    void SetUp() override { platform::keyboard_reset(); }
    void TearDown() override { platform::keyboard_reset(); }
};

// The read that meets the damage names what it produced, waits for a key and
// returns that short count; no read ever runs on.
TEST_P(DamageTest, ReportsWaitsForAKeyAndReturnsShort) {
    const Damage& d = GetParam();
    OneEntry e(d.packed, d.size);
    Bytes buffer(d.size + 100);
    platform::keyboard_push(0x1C0D);
    CaptureStdout();
    std::uint32_t got = e.stream->read(buffer.data(), d.size);
    EXPECT_EQ(GetCapturedStdout(), d.first_out);
    EXPECT_EQ(got, d.first);
    EXPECT_FALSE(platform::bios_key_waiting()) << "the diagnostic waits for a key";
    CaptureStdout();
    EXPECT_EQ(e.stream->read(buffer.data(), d.size), 0u);
    EXPECT_EQ(GetCapturedStdout(), d.second_out);
    EXPECT_FALSE(e.stream->finish());
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamageTest,
                         testing::Values(broken_second_block(), broken_header(),
                                         packed_size_too_small(), stream_ends_early(),
                                         bad_checksum()),
                         [](const testing::TestParamInfo<Damage>& info) {
                             std::string name = info.param.what;
                             for (char& ch : name)
                                 if (ch == ' ') ch = '_';
                             return name;
                         });

// With no key to come (a headless run, a tool) the wait returns at once.
TEST(ZlibStream, DamageNeverHangsWithoutAKeyboard) {
    platform::keyboard_reset();
    OneEntry e(broken_header().packed, 2000);
    Bytes buffer(2000);
    CaptureStdout();
    EXPECT_EQ(e.stream->read(buffer.data(), 2000), 0u);
    EXPECT_EQ(GetCapturedStdout(), "FUCK:Decrunched 0 bytez\n");
}

} // namespace
