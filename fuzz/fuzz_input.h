// Taking fields off the front of a fuzz input.  Every target that needs a few
// parameters besides the bytes under test reads them here first, in a fixed
// layout, so that the seed maker can write inputs the target understands.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

struct Input {
    const std::uint8_t* data;
    std::size_t size;

    std::uint8_t u8() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    std::uint16_t u16() {
        const std::uint8_t lo = u8();
        return std::uint16_t(lo | u8() << 8);
    }
    std::uint32_t u32() {
        const std::uint32_t lo = u16();
        return lo | std::uint32_t(u16()) << 16;
    }
    // Up to n bytes; fewer when the input ends first.
    Input take(std::size_t n) {
        if (n > size) n = size;
        Input part{data, n};
        data += n, size -= n;
        return part;
    }
};

// A stop that libFuzzer reports as a crash, with the input saved.
[[noreturn]] inline void broken() {
    __builtin_trap();
}

} // namespace fuzz
