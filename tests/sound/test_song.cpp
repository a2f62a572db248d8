/*
 * Builds S3M test songs whose patterns hold square-wave notes on a staggered grid, and writes them
 * through the S3M writer into a test's scratch folder.
 */
#include "test_song.h"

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
                // Keeps one even row in four per channel, offset by channel: channel 0 plays rows
                // 0, 8, 16…, channel 1 rows 6, 14…, channel 3 rows 2, 10….
                if ((row / 2 + ch) % 4) continue;
                s3m::Cell& c = pattern.at(row, ch);
                // The octave cycles over three by channel and the semitone shifts with the
                // pattern; pattern 1, row 8, channel 0 gives note(4, 9).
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

std::string write_song(const qvtest::TempDir& dir, const std::string& name, const s3m::Song& s) {
    std::vector<std::uint8_t> bytes = s3m::write_s3m(s);
    EXPECT_FALSE(bytes.empty());
    return dir.write(name, bytes);
}

} // namespace sound_test
