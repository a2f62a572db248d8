// Where the parts of a Scream Tracker 3 module (S3M) lie in its file, as the
// writer lays them out (s3m_writer.h) and as `qvres check` reads them back.
//
// A file cut short (a copy or a download that stopped early) still loads:
// its header and order list are at the start, so the player knows the song's
// length and its music points, and plays the patterns and samples that lie
// past the end as silence.  Only the layout tells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace s3m {

// The header: the title, the counts at 0x20 (orders), 0x22 (instruments) and
// 0x24 (patterns), the "SCRM" mark at 0x2C.  The order list follows it, then
// a 2-byte paragraph pointer (offset / 16) to each instrument and each pattern.
constexpr std::size_t header_size = 0x60;
constexpr std::size_t order_count_at = 0x20;
constexpr std::size_t instrument_count_at = 0x22;
constexpr std::size_t pattern_count_at = 0x24;

// An instrument: its kind at 0 (1: a sample), the sample data's paragraph
// at 0x0D (high byte) and 0x0E (low word), its length in samples at 0x10,
// its flags at 0x1F (stereo, 16-bit).
constexpr std::size_t instrument_header_size = 0x50;
constexpr std::size_t sample_paragraph_high_at = 0x0D;
constexpr std::size_t sample_paragraph_low_at = 0x0E;
constexpr std::size_t sample_length_at = 0x10;
constexpr std::size_t sample_flags_at = 0x1F;
constexpr std::uint8_t sample_kind = 1;
constexpr std::uint8_t sample_stereo = 2;
constexpr std::uint8_t sample_16_bit = 4;

// A pattern: a 2-byte length, then rows of packed cells, each row ended by a
// 0 byte.  A cell's first byte says what follows: 0x20 a note and an
// instrument, 0x40 a volume, 0x80 an effect and its value.
constexpr std::uint8_t cell_note = 0x20;
constexpr std::uint8_t cell_volume = 0x40;
constexpr std::uint8_t cell_effect = 0x80;

// What of the module lies past the end of its `size` bytes: empty when the
// file holds every part its header names, else one clause naming the parts
// cut off ("9 of its 10 patterns (from pattern 1, at byte 3264) and the
// samples of 11 of its 11 instruments").
std::string cut_off_parts(const std::uint8_t* data, std::size_t size);

} // namespace s3m
