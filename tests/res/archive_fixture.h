// Archives for the res tests, built on the spot with the archive writer and
// written to a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>
#include <zlib.h>

#include "tests/support/temp_dir.h"
#include "tools/lib/archive_writer.h"

namespace qvtest {

using qvtools::Bytes;

// A zlib stream of `data` in stored (uncompressed) blocks of at most `block`
// bytes, so that tests know exactly where each byte lies in the stream.
inline Bytes stored_zlib(const Bytes& data, std::size_t block) {
    Bytes out = {0x78, 0x01};
    std::size_t pos = 0;
    do {
        std::size_t n = std::min(block, data.size() - pos);
        bool final = pos + n == data.size();
        out.push_back(final ? 1 : 0);
        out.push_back(static_cast<std::uint8_t>(n));
        out.push_back(static_cast<std::uint8_t>(n >> 8));
        out.push_back(static_cast<std::uint8_t>(~n));
        out.push_back(static_cast<std::uint8_t>(~n >> 8));
        out.insert(out.end(), data.begin() + pos, data.begin() + pos + n);
        pos += n;
    } while (pos < data.size());
    uLong adler = adler32(adler32(0, nullptr, 0), data.data(), static_cast<uInt>(data.size()));
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(adler >> shift));
    return out;
}

// A text made of numbered lines: compresses well and shows where it breaks.
inline Bytes lines_text(std::size_t n) {
    Bytes out;
    for (int i = 0; out.size() < n; ++i) {
        std::string line = "line " + std::to_string(i) + " of the test text\r\n";
        out.insert(out.end(), line.begin(), line.end());
    }
    out.resize(n);
    return out;
}

inline std::string write_archive(const TempDir& dir, const qvtools::ArchiveWriter& writer,
                                 const std::string& name = "test.res") {
    return dir.write(name, writer.build());
}

inline void add(qvtools::ArchiveWriter& writer, const std::string& name, const Bytes& bytes,
                std::uint32_t aux = 0) {
    std::string error;
    ASSERT_TRUE(writer.add(name, bytes, aux, error)) << error;
}

inline void add_packed(qvtools::ArchiveWriter& writer, const std::string& name, Bytes packed,
                       std::uint32_t size) {
    std::string error;
    ASSERT_TRUE(writer.add_packed(name, std::move(packed), size, 0, error)) << error;
}

} // namespace qvtest
