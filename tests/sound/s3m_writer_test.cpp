/*
 * Tests the S3M writer in three ways: by reading fields back from fixed offsets in the bytes it
 * writes, by loading those bytes with the sound module and comparing the song length it reports,
 * and by checking that songs it cannot write give an empty buffer. Every song starts as
 * sound_test::song with a channel count, a pattern count and an order list, and is then changed
 * before writing.
 */
#include "tools/lib/s3m_writer.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>

#include "platform/sound/sound_kit.h"
#include "platform/sound/sound_module.h"
#include "test_song.h"

namespace {

// Little-endian, low byte first; at() throws rather than read past the end.
std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint16_t(b.at(at) | b.at(at + 1) << 8);
}

std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    // Two 16-bit halves, the low half first.
    return u16(b, at) | std::uint32_t(u16(b, at + 2)) << 16;
}

TEST(S3mWriter, HeaderOrdersAndUnsignedLoopedSamples) {
    s3m::Song song = sound_test::song(4, 2, {1, 0, 1});
    song.initial_speed = 5;
    song.initial_tempo = 140;
    song.instruments[0].samples = {-128, -1, 0, 127, 5, 6};
    song.instruments[0].loop_start = 1;
    song.instruments[0].loop_end = 5;
    std::vector<std::uint8_t> b = s3m::write_s3m(song);
    ASSERT_GE(b.size(), 0x60u);
    EXPECT_EQ(std::memcmp(&b[0x2C], "SCRM", 4), 0);
    EXPECT_EQ(b[0x1D], 16);
    EXPECT_EQ(b[0x31], 5);
    EXPECT_EQ(b[0x32], 140);
    // Three orders, the end marker, padded to an even count.
    ASSERT_EQ(u16(b, 0x20), 4);
    // The header is 0x60 bytes long and the order list follows it directly.
    EXPECT_EQ(std::vector<std::uint8_t>(&b[0x60], &b[0x64]),
              (std::vector<std::uint8_t>{1, 0, 1, 0xFF}));
    EXPECT_EQ(u16(b, 0x22), 1);
    EXPECT_EQ(u16(b, 0x24), 2);
    for (int ch = 0; ch < 32; ++ch)
        EXPECT_EQ(b[0x40 + ch], ch < 4 ? (ch % 2 ? 8 + ch / 2 : ch / 2) : 0xFF) << ch;

    // The first instrument's parapointer comes right after the four order bytes. Parapointers
    // count 16-byte paragraphs.
    std::size_t ins = std::size_t(u16(b, 0x64)) * 16;
    EXPECT_EQ(std::memcmp(&b.at(ins + 0x4C), "SCRS", 4), 0);
    EXPECT_EQ(u32(b, ins + 0x10), 6u);
    EXPECT_EQ(u32(b, ins + 0x14), 1u);
    EXPECT_EQ(u32(b, ins + 0x18), 5u);
    // Bit 0 of the flags marks a looped sample.
    EXPECT_EQ(b[ins + 0x1F] & 1, 1);
    // The sample's offset is 24 bits, with the high byte before the low word, and is also counted
    // in 16-byte units.
    std::size_t data = ((std::size_t(b[ins + 0x0D]) << 16) | u16(b, ins + 0x0E)) * 16;
    // Each signed sample is written with 128 added: -128 becomes 0, -1 becomes 127 and 5 becomes
    // 133.
    EXPECT_EQ(std::vector<std::uint8_t>(&b.at(data), &b.at(data) + 6),
              (std::vector<std::uint8_t>{0, 127, 128, 255, 133, 134}));
}

// The length libopenmpt finds tells whether the effects were written as
// the tracker means them.
struct LengthCase {
    const char* name;
    char effect;
    std::uint8_t param;
    int at_pattern, at_row;
    std::int64_t length_ms;
};

class S3mEffects : public ::testing::TestWithParam<LengthCase> {};

TEST_P(S3mEffects, LoadAndPlayForTheirLength) {
    const LengthCase& c = GetParam();
    s3m::Song song = sound_test::song(4, 3, {0, 1, 2});
    if (c.effect) {
        s3m::Cell& cell = song.patterns[std::size_t(c.at_pattern)].at(c.at_row, 3);
        cell.effect = c.effect;
        cell.param = c.param;
    }
    std::vector<std::uint8_t> b = s3m::write_s3m(song);
    std::unique_ptr<platform::SoundModule> m;
    ASSERT_EQ(platform::SoundModule::load_bytes(b.data(), b.size(), m), platform::sound_ok);
    EXPECT_EQ(m->length_ms(), c.length_ms);
}

INSTANTIATE_TEST_SUITE_P(
    Effects, S3mEffects,
    ::testing::Values(LengthCase{"plain", 0, 0, 0, 0, 3 * 64 * 120},
                      // Speed 3 from the start: rows of 0.06 s.
                      LengthCase{"speed", 'A', 3, 0, 0, 3 * 64 * 60},
                      // Tempo 250: rows of 0.06 s.
                      LengthCase{"tempo", 'T', 250, 0, 0, 3 * 64 * 60},
                      // Break to the next order after row 31 of the first pattern.
                      LengthCase{"pattern_break", 'C', 0, 0, 31, (32 + 2 * 64) * 120},
                      // Jump back to order 0 at row 0 of the second: the song loops there.
                      LengthCase{"jump", 'B', 0, 1, 0, 65 * 120}),
    [](const auto& info) { return std::string(info.param.name); });

// Each case spoils one field of a song that writes correctly, and expects nothing to be written.
TEST(S3mWriter, RefusesSongsItCannotWrite) {
    struct Case {
        const char* what;
        void (*spoil)(s3m::Song&);
    };
    const Case cases[] = {
        {"no channels", [](s3m::Song& s) { s.channels = 0; }},
        {"33 channels", [](s3m::Song& s) { s.channels = 33; }},
        {"pattern of another width", [](s3m::Song& s) { s.patterns[0] = s3m::Pattern(2); }},
        {"order naming a missing pattern", [](s3m::Song& s) { s.orders.push_back(7); }},
        {"loop past the sample", [](s3m::Song& s) { s.instruments[0].loop_end = 9999; }},
        {"empty loop",
         [](s3m::Song& s) { s.instruments[0].loop_end = s.instruments[0].loop_start; }},
        {"pan past 15", [](s3m::Song& s) { s.panning.assign(std::size_t(s.channels), 16); }},
    };
    for (const Case& c : cases) {
        s3m::Song song = sound_test::song(4, 2, {0, 1});
        c.spoil(song);
        EXPECT_TRUE(s3m::write_s3m(song).empty()) << c.what;
    }
}

TEST(S3mWriter, SixteenChannelsWithPanningLoad) {
    s3m::Song song = sound_test::song(16, 1, {0});
    for (int ch = 0; ch < 16; ++ch)
        song.panning.push_back(std::uint8_t(ch));
    std::vector<std::uint8_t> b = s3m::write_s3m(song);
    // 252 at 0x35 tells players that the header carries a pan value for each channel.
    EXPECT_EQ(b[0x35], 252);
    std::unique_ptr<platform::SoundModule> m;
    ASSERT_EQ(platform::SoundModule::load_bytes(b.data(), b.size(), m), platform::sound_ok);
    EXPECT_EQ(m->length_ms(), 64 * 120);
}

} // namespace
