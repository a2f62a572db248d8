// Any bytes as one compressed archive entry: the declared size comes first,
// then a read-size pattern, then the packed data.  Reads must never deliver
// more than asked or more than the entry's size, and must end.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "res/zlib_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in{data, size};
    // A small declared size keeps every run short; the stream itself does not care.
    const std::uint32_t declared = in.u32() % (1u << 20);
    const std::uint8_t pattern = in.u8();
    std::vector<std::uint8_t> packed(in.data, in.data + in.size);
    std::FILE* f = packed.empty() ? std::tmpfile() : fmemopen(packed.data(), packed.size(), "rb");
    if (f == nullptr) return 0;
    IZLIBFILE stream(f, declared, static_cast<std::uint32_t>(packed.size()));
    static std::uint8_t block[8192];
    std::uint64_t total = 0;
    for (int turn = 0;; ++turn) {
        // Read sizes of 1 to 8192 bytes, changing from read to read.
        const std::uint32_t n = 1 + (pattern * 131u + turn * 977u) % sizeof block;
        const std::uint32_t got = stream.read(block, n);
        if (got > n) fuzz::broken();
        total += got;
        if (total > declared) fuzz::broken();
        if (got < n) break;
    }
    if (stream.at_end() != (total == declared)) fuzz::broken();
    stream.finish();
    if (stream.read(block, 1) != 0) fuzz::broken();
    return 0;
}
