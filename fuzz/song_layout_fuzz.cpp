// Any bytes as a song file, whose layout `qvres check` reads to tell a file
// cut short: it reads nothing outside the bytes, and more bytes after them
// never cut off what fewer held whole.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "tools/lib/s3m_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Exactly the bytes, so that a read past them is caught.
    const std::vector<std::uint8_t> bytes(data, data + size);
    const std::string whole = s3m::cut_off_parts(bytes.data(), bytes.size());
    const std::vector<std::uint8_t> half(data, data + size / 2);
    const std::string front = s3m::cut_off_parts(half.data(), half.size());
    if (front.empty() && !whole.empty()) fuzz::broken();
    return 0;
}
