/*
 * Serves a byte vector as an IFILE stream: read copies from the current position and advances it,
 * close frees the bytes so every later read returns 0, and the destructor closes.
 */
#include "res/memory_stream.h"

#include <cstring>
#include <utility>

IMEMFILE::IMEMFILE(std::vector<std::uint8_t> bytes_) : bytes(std::move(bytes_)) {}

IMEMFILE::IMEMFILE(const void* data, std::uint32_t n)
    : bytes(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + n) {}

IMEMFILE::~IMEMFILE() {
    close();
}

std::uint32_t IMEMFILE::read(void* buffer, std::uint32_t n) {
    if (closed) return 0;
    std::size_t left = bytes.size() - pos;
    // Clamps to what remains, so a read at the end returns 0.
    std::uint32_t give = n < left ? n : static_cast<std::uint32_t>(left);
    if (give > 0) std::memcpy(buffer, bytes.data() + pos, give);
    pos += give;
    return give;
}

void IMEMFILE::close() {
    closed = true;
    bytes.clear();
    bytes.shrink_to_fit();
    pos = 0;
}

bool IMEMFILE::at_end() {
    return closed || pos == bytes.size();
}
