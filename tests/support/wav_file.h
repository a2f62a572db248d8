// Reading back a WAV file of 16-bit PCM, as the show's --audio-out writes it
// or as any other writer lays it out: the chunks in any order, each chunk of
// odd size followed by its pad byte, unknown chunks skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace qvtest {

struct Wav {
    int rate = 0;
    int channels = 0;
    int bits = 0;
    std::uint32_t riff_size = 0; // as the RIFF header says
    std::uint32_t data_size = 0; // as the data chunk's header says
    std::size_t data_offset = 0; // where the samples start in the file
    std::size_t file_size = 0;
    std::vector<std::int16_t> samples; // interleaved, as many as the file holds

    std::size_t frames() const { return channels > 0 ? samples.size() / std::size_t(channels) : 0; }
    // Sample `frame` of `channel`.
    int at(std::size_t frame, int channel) const {
        return samples[frame * std::size_t(channels) + std::size_t(channel)];
    }
};

// False with a reason in `error` for anything but a RIFF WAVE file of 16-bit
// PCM with a format chunk before its data chunk.
inline bool parse_wav(const std::vector<std::uint8_t>& b, Wav& out, std::string& error) {
    out = Wav{};
    out.file_size = b.size();
    auto u16 = [&](std::size_t at) { return unsigned(b[at] | b[at + 1] << 8); };
    auto u32 = [&](std::size_t at) { return std::uint32_t(u16(at) | u16(at + 2) << 16); };
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
        std::memcmp(&b[8], "WAVE", 4) != 0) {
        error = "not a RIFF WAVE file";
        return false;
    }
    out.riff_size = u32(4);
    bool format = false;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::uint32_t size = u32(at + 4);
        const std::size_t body = at + 8;
        const std::size_t available = b.size() - body;
        if (std::memcmp(&b[at], "fmt ", 4) == 0) {
            if (size < 16 || available < 16) {
                error = "the format chunk is cut short";
                return false;
            }
            if (u16(body) != 1 || u16(body + 14) != 16) {
                error = "not 16-bit PCM";
                return false;
            }
            out.channels = int(u16(body + 2));
            out.rate = int(u32(body + 4));
            out.bits = 16;
            format = out.channels > 0;
        } else if (std::memcmp(&b[at], "data", 4) == 0) {
            if (!format) {
                error = "no format chunk before the data";
                return false;
            }
            out.data_size = size;
            out.data_offset = body;
            const std::size_t held = size < available ? size : available;
            for (std::size_t i = body; i + 2 <= body + held; i += 2)
                out.samples.push_back(std::int16_t(u16(i)));
            return true;
        }
        // A chunk of odd size is followed by one pad byte.
        at = body + std::size_t(size) + (size & 1);
    }
    error = "no data chunk";
    return false;
}

inline bool read_wav(const std::string& path, Wav& out, std::string& error) {
    if (!parse_wav(read_bytes(path), out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

} // namespace qvtest
