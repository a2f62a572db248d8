#include "test_song.h"

#include "tests/support/temp_dir.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace sound_test {

s3m::Song song(int channels, int patterns, std::vector<std::uint8_t> orders) {
    s3m::Song s;
    s.title = "test";
    s.channels = channels;
    s.instruments.push_back(s3m::square_wave("square", 512, 64));
    for (int p = 0; p < patterns; ++p) {
        s3m::Pattern pattern(channels);
        for (int row = 0; row < s3m::rows_per_pattern; row += 2) {
            for (int ch = 0; ch < channels; ++ch) {
                if ((row / 2 + ch) % 4) continue;
                s3m::Cell& c = pattern.at(row, ch);
                c.note = s3m::note(4 + ch % 3, (row + p) % 12);
                c.instrument = 1;
                c.volume = 40;
            }
        }
        s.patterns.push_back(pattern);
    }
    s.orders = std::move(orders);
    return s;
}

std::string scratch_path(const std::string& name) {
    // One folder for this test program, removed when it ends: other builds
    // run these tests at the same time.
    static const qvtest::TempDir dir;
    return dir.file(name);
}

std::string write_file(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::string path = scratch_path(name);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr) << path;
    if (!f) return path;
    if (!bytes.empty()) {
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    std::fclose(f);
    return path;
}

std::string write_song(const std::string& name, const s3m::Song& s) {
    std::vector<std::uint8_t> bytes = s3m::write_s3m(s);
    EXPECT_FALSE(bytes.empty());
    return write_file(name, bytes);
}

} // namespace sound_test
