/*
 * Checks parse_wav against WAV files built byte by byte in memory. put, put16 and put32 append
 * text and little-endian integers, format_chunk and data_chunk build the two chunks parse_wav
 * needs, and riff wraps any list of chunks in the RIFF WAVE header, so each test can reorder, pad,
 * truncate or omit chunks.
 */
#include "tests/support/wav_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void put(Bytes& b, const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
}
void put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(std::uint8_t(v >> (8 * i)));
}
void put16(Bytes& b, std::uint16_t v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}

// The byte rate and block align are computed but never checked by parse_wav; only the format code
// 1 and the bits field decide acceptance.
Bytes format_chunk(int channels, int rate, int bits = 16) {
    Bytes b;
    put(b, "fmt ");
    put32(b, 16);
    put16(b, 1);
    put16(b, std::uint16_t(channels));
    put32(b, std::uint32_t(rate));
    put32(b, std::uint32_t(rate * channels * bits / 8));
    put16(b, std::uint16_t(channels * bits / 8));
    put16(b, std::uint16_t(bits));
    return b;
}

Bytes data_chunk(const std::vector<std::int16_t>& samples) {
    Bytes b;
    put(b, "data");
    put32(b, std::uint32_t(2 * samples.size()));
    for (std::int16_t s : samples)
        put16(b, std::uint16_t(s));
    return b;
}

// The RIFF size counts "WAVE" and every chunk, so it is the file size less the 8-byte RIFF header.
Bytes riff(const std::vector<Bytes>& chunks) {
    Bytes body;
    put(body, "WAVE");
    for (const Bytes& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    Bytes b;
    put(b, "RIFF");
    put32(b, std::uint32_t(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

TEST(WavFile, ReadsTheSamplesOfAPlainFile) {
    const Bytes file = riff({format_chunk(2, 48000), data_chunk({1, -2, 300, -32768})});
    qvtest::Wav wav;
    std::string error;
    ASSERT_TRUE(qvtest::parse_wav(file, wav, error)) << error;
    EXPECT_EQ(wav.rate, 48000);
    EXPECT_EQ(wav.channels, 2);
    // Four interleaved samples over 2 channels give 2 frames; frame 1 is samples 2 and 3, that is
    // 300 and -32768.
    EXPECT_EQ(wav.frames(), 2u);
    EXPECT_EQ(wav.at(1, 0), 300);
    EXPECT_EQ(wav.at(1, 1), -32768);
    // 12 bytes of RIFF header, 24 of format chunk, then 8 of data header: the samples start at 44.
    EXPECT_EQ(wav.data_offset, 44u);
    EXPECT_EQ(wav.data_size, 8u);
    EXPECT_EQ(wav.riff_size, file.size() - 8);
}

// A chunk of odd size is followed by a pad byte that its size does not
// count: a reader that forgets it looks for the next chunk one byte early.
TEST(WavFile, SkipsThePadByteAfterAChunkOfOddSize) {
    Bytes list;
    put(list, "LIST");
    put32(list, 3);
    put(list, "abc");
    list.push_back(0); // the pad
    const Bytes file = riff({format_chunk(1, 8000), list, data_chunk({7, -7, 1234})});
    qvtest::Wav wav;
    std::string error;
    ASSERT_TRUE(qvtest::parse_wav(file, wav, error)) << error;
    EXPECT_EQ(wav.rate, 8000);
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.samples, (std::vector<std::int16_t>{7, -7, 1234}));
    // 12 + 24 for header and format chunk, 12 for the LIST chunk (8 header, 3 body, 1 pad), then
    // the data header's 8.
    EXPECT_EQ(wav.data_offset, 12u + 24u + 12u + 8u);
}

// An unfinished file says nothing of its data's size: what is there is read.
TEST(WavFile, ReadsNoFurtherThanTheFileHolds) {
    Bytes file = riff({format_chunk(2, 48000), data_chunk({1, 2, 3, 4})});
    // Cutting 3 of the 8 data bytes leaves 5: two whole samples and one stray byte, which is
    // dropped.
    file.resize(file.size() - 3);
    qvtest::Wav wav;
    std::string error;
    ASSERT_TRUE(qvtest::parse_wav(file, wav, error)) << error;
    EXPECT_EQ(wav.samples, (std::vector<std::int16_t>{1, 2}));
    // data_size keeps what the header claims, not what the file holds.
    EXPECT_EQ(wav.data_size, 8u);
}

TEST(WavFile, RefusesWhatIsNot16BitPcm) {
    // The 8-bit case passes the RIFF check and fails on the bits field.
    Bytes eight_bit = riff({format_chunk(1, 8000, 8), data_chunk({1})});
    Bytes no_format = riff({data_chunk({1})});
    Bytes no_data = riff({format_chunk(1, 8000)});
    Bytes text;
    put(text, "RIFX and more text than a header");
    const struct {
        Bytes bytes;
        const char* error;
    } cases[] = {{eight_bit, "not 16-bit PCM"},
                 {no_format, "no format chunk before the data"},
                 {no_data, "no data chunk"},
                 {text, "not a RIFF WAVE file"},
                 {Bytes{}, "not a RIFF WAVE file"}};
    for (const auto& c : cases) {
        qvtest::Wav wav;
        std::string error;
        EXPECT_FALSE(qvtest::parse_wav(c.bytes, wav, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

} // namespace
