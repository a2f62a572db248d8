// Where the writing direction of the image formats sends its bytes: the plain
// file output stream, or a byte vector for the tools that make content.  Both
// go through the same code, so the two can never disagree on a layout.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "res/dos_file.h"

namespace writer {

struct Bytes {
    std::vector<std::uint8_t>& out;
    void write(const void* buffer, std::uint32_t n) {
        if (n == 0) return;
        const std::size_t at = out.size();
        out.resize(at + n);
        std::memcpy(out.data() + at, buffer, n);
    }
};

template <class Out> void put_u16(Out& out, std::uint16_t v) {
    const std::uint8_t b[2] = {std::uint8_t(v), std::uint8_t(v >> 8)};
    out.write(b, 2);
}

template <class Out> void put_u32(Out& out, std::uint32_t v) {
    const std::uint8_t b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16),
                               std::uint8_t(v >> 24)};
    out.write(b, 4);
}

} // namespace writer
