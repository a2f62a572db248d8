// An IFILE over bytes held in memory, for feeding loaders in tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "res/ifile.h"

class MemoryStream : public IFILE {
  public:
    explicit MemoryStream(std::vector<std::uint8_t> bytes) : data(std::move(bytes)) {}
    MemoryStream(std::initializer_list<std::uint8_t> bytes) : data(bytes) {}

    std::uint32_t read(void* buffer, std::uint32_t n) override {
        ++reads;
        largest_request = std::max(largest_request, n);
        if (closed) return 0;
        const std::size_t left = data.size() - position;
        const std::size_t k = std::min<std::size_t>({n, left, per_read_limit});
        if (k) std::memcpy(buffer, data.data() + position, k);
        position += k;
        return std::uint32_t(k);
    }
    void close() override { closed = true; }
    bool at_end() override { return position == data.size(); }

    std::vector<std::uint8_t> data;
    std::size_t position = 0;
    // Short-read mode: no read delivers more than this (a stream that fails
    // part way through a request).
    std::size_t per_read_limit = SIZE_MAX;
    int reads = 0;
    std::uint32_t largest_request = 0;
    bool closed = false;
};

inline std::vector<std::uint8_t> operator+(std::vector<std::uint8_t> a,
                                           const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
