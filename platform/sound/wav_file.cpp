/*
 * Writes 16-bit stereo PCM WAV files. open writes a header with a zero data size, and write
 * appends samples as little-endian bytes. finish then seeks back to rewrite the header with the
 * real sizes before closing.
 */
#include "platform/sound/wav_file.h"

#include <algorithm>
#include <vector>

namespace platform::sound {

namespace {

constexpr std::uint32_t header_bytes = 44;
// The RIFF sizes are 32-bit: longer recordings keep their first 4 GiB.
constexpr std::uint64_t max_data_bytes = 0xFFFFFFFFull - header_bytes;

void put_u16(std::uint8_t* p, std::uint16_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

void put_u32(std::uint8_t* p, std::uint32_t v) {
    put_u16(p, std::uint16_t(v));
    put_u16(p + 2, std::uint16_t(v >> 16));
}

// Each frame is 4 bytes, so at 44100 Hz the byte rate is 176400. The RIFF size, 36 + data_bytes,
// counts everything after its own 8-byte tag and size field.
void header(std::uint8_t* h, int rate, std::uint32_t data_bytes) {
    const std::uint16_t channels = 2, bits = 16, block = channels * bits / 8;
    std::copy_n("RIFF", 4, h);
    put_u32(h + 4, 36 + data_bytes);
    std::copy_n("WAVEfmt ", 8, h + 8);
    put_u32(h + 16, 16);
    put_u16(h + 20, 1); // PCM
    put_u16(h + 22, channels);
    put_u32(h + 24, std::uint32_t(rate));
    put_u32(h + 28, std::uint32_t(rate) * block);
    put_u16(h + 32, block);
    put_u16(h + 34, bits);
    std::copy_n("data", 4, h + 36);
    put_u32(h + 40, data_bytes);
}

} // namespace

WavFile::~WavFile() {
    finish();
}

bool WavFile::open(const std::string& path, int sample_rate) {
    finish();
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return false;
    data_bytes_ = 0;
    ok_ = true;
    rate_ = sample_rate;
    std::uint8_t h[header_bytes];
    header(h, sample_rate, 0);
    ok_ = std::fwrite(h, 1, sizeof h, file_) == sizeof h;
    return ok_;
}

bool WavFile::write(const std::int16_t* stereo, std::size_t frames) {
    if (!file_ || !ok_) return false;
    std::size_t bytes = frames * 4;
    if (data_bytes_ + bytes > max_data_bytes)
        bytes = std::size_t(max_data_bytes - data_bytes_) & ~std::size_t(3);
    if (bytes == 0) return ok_;
    std::vector<std::uint8_t> le(bytes);
    for (std::size_t i = 0; i < bytes / 2; ++i)
        put_u16(&le[2 * i], std::uint16_t(stereo[i]));
    ok_ = std::fwrite(le.data(), 1, bytes, file_) == bytes;
    data_bytes_ += bytes;
    return ok_;
}

bool WavFile::finish() {
    if (!file_) return true;
    std::uint8_t h[header_bytes];
    header(h, rate_, std::uint32_t(data_bytes_));
    // The header is rewritten only if every write succeeded, but the file is closed either way.
    if (ok_)
        ok_ = std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(h, 1, sizeof h, file_) == sizeof h;
    ok_ = std::fclose(file_) == 0 && ok_;
    file_ = nullptr;
    return ok_;
}

} // namespace platform::sound
