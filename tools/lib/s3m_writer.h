// A Scream Tracker 3 module writer: the tests, the end-to-end fixtures and the
// demo show's composer describe a song as plain data and get the bytes of a
// valid S3M file ("SCRM") back.
//
// A song is a list of instruments (8-bit signed PCM, optionally looped), a
// list of 64-row patterns and an order list.  Effects use ST3's letters: an
// effect value of 'A' is Axx (set speed), 'T' is Txx (set tempo), and so on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace s3m {

constexpr int rows_per_pattern = 64;
constexpr int max_channels = 32;

constexpr std::uint8_t no_note = 0xFF;
constexpr std::uint8_t note_cut = 0xFE; // "^^" in the tracker
constexpr std::uint8_t no_volume = 0xFF;
constexpr std::uint8_t end_of_song = 0xFF; // order list terminator
constexpr std::uint8_t order_skip = 0xFE;  // "+++" marker in the order list

// A note in the tracker's packed form: octave in the high nibble, semitone
// (0 = C .. 11 = B) in the low one.  C-5 plays a sample at its C2 rate.
constexpr std::uint8_t note(int octave, int semitone) {
    return std::uint8_t((octave << 4) | semitone);
}

struct Cell {
    std::uint8_t note = no_note;
    std::uint8_t instrument = 0;     // 1-based, 0 = none
    std::uint8_t volume = no_volume; // 0..64, or no_volume
    char effect = 0;                 // 'A'..'Z', or 0 for none
    std::uint8_t param = 0;
};

struct Pattern {
    explicit Pattern(int channels = 4);
    Cell& at(int row, int channel);
    const Cell& at(int row, int channel) const;
    int channels;
    std::vector<Cell> cells; // rows_per_pattern x channels, row-major
};

struct Instrument {
    std::string name;
    std::vector<std::int8_t> samples; // 8-bit signed PCM, mono
    bool loop = false;
    std::uint32_t loop_start = 0; // in samples
    std::uint32_t loop_end = 0;   // exclusive
    std::uint8_t volume = 64;     // default volume 0..64
    std::uint32_t c2_rate = 8363; // sample rate that plays as C-5
};

struct Song {
    std::string title;
    int channels = 4;                 // 1..32
    std::uint8_t initial_speed = 6;   // ticks per row
    std::uint8_t initial_tempo = 125; // BPM; a tick lasts 2.5 / tempo seconds
    std::uint8_t global_volume = 64;
    std::uint8_t master_volume = 48;
    // Per channel 0 (left) .. 15 (right); empty: the tracker's alternating sides.
    std::vector<std::uint8_t> panning;
    std::vector<Instrument> instruments;
    std::vector<Pattern> patterns;
    std::vector<std::uint8_t> orders; // pattern numbers; end_of_song is added
};

// The file's bytes.  Returns an empty vector when the song cannot be written
// (bad channel count, a pattern of another width, an order naming a missing
// pattern, a loop outside its sample, an instrument over 64 KiB paragraphs).
std::vector<std::uint8_t> write_s3m(const Song& song);

// Writes the file; false on a song write_s3m refuses or an I/O failure.
bool save_s3m(const Song& song, const std::string& path);

// A ready-made looping instrument: `length` samples of a square wave of
// `period` samples at full scale, looped over its whole length.
Instrument square_wave(const std::string& name, std::uint32_t length, std::uint32_t period);

} // namespace s3m
