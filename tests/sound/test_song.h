// Songs for the sound tests, written with our S3M writer: 64-row patterns at
// speed 6 and tempo 125, so a row lasts 0.12 s (5760 frames at 48 kHz).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/clock.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/s3m_writer.h"

namespace sound_test {

constexpr std::int64_t frames_per_row = 5760;
constexpr platform::Ticks ticks_per_row = 3'021'000; // 0.12 s of the dot clock

// `patterns` patterns with notes on every channel; the order list plays
// `orders` (pattern numbers).
s3m::Song song(int channels, int patterns, std::vector<std::uint8_t> orders);

// The song as an S3M file in the test's own folder; returns its path.
std::string write_song(const qvtest::TempDir& dir, const std::string& name, const s3m::Song& song);

} // namespace sound_test
