/*
 * Serializes a Song into the bytes of an S3M file. valid rejects songs outside the format's
 * limits. write_s3m then writes the header, channel settings and order list, and reserves zeroed
 * pointer tables. These are patched as each instrument header and pattern is placed on a 16-byte
 * paragraph. Sample data comes last, and each instrument's 3-byte data paragraph is patched in as
 * its samples land. Bytes is a little-endian append buffer whose put_u16 rewrites bytes already
 * written. Any limit that fails gives an empty vector, which save_s3m reports as false.
 */
#include "tools/lib/s3m_writer.h"

#include <cstdio>

#include "tools/lib/s3m_layout.h"

namespace s3m {

namespace {

constexpr std::uint16_t tracker_version = 0x1320; // ST3.20
constexpr std::uint16_t unsigned_samples = 2;
// Tells a reader that a table of channel pan values follows the pointer tables.
constexpr std::uint8_t pan_table_present = 252;
constexpr std::uint8_t channel_unused = 0xFF;

class Bytes {
  public:
    void u8(std::uint8_t v) { data.push_back(v); }
    void u16(std::uint16_t v) {
        u8(std::uint8_t(v & 0xFF));
        u8(std::uint8_t(v >> 8));
    }
    void u32(std::uint32_t v) {
        u16(std::uint16_t(v & 0xFFFF));
        u16(std::uint16_t(v >> 16));
    }
    // Truncates to width or zero-pads, so a string filling the whole width has no terminating 0.
    void text(const std::string& s, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i)
            u8(i < s.size() ? std::uint8_t(s[i]) : 0);
    }
    void zeros(std::size_t n) { data.insert(data.end(), n, 0); }
    // Pads to the next 16-byte paragraph and returns its number.
    std::size_t paragraph() {
        while (data.size() % 16)
            u8(0);
        return data.size() / 16;
    }
    // Overwrites bytes already appended; at + 1 must be below data.size().
    void put_u16(std::size_t at, std::uint16_t v) {
        data[at] = std::uint8_t(v & 0xFF);
        data[at + 1] = std::uint8_t(v >> 8);
    }
    std::vector<std::uint8_t> data;
};

bool valid(const Song& song) {
    if (song.channels < 1 || song.channels > max_channels) return false;
    // 99 instruments and 100 patterns are the writer's limits.
    if (song.instruments.size() > 99 || song.patterns.size() > 100) return false;
    // 254 orders plus the one or two end_of_song markers added later stay within 256.
    if (song.orders.size() > 254) return false;
    if (!song.panning.empty() && song.panning.size() != std::size_t(song.channels)) return false;
    for (auto p : song.panning)
        if (p > 15) return false;
    for (const auto& p : song.patterns)
        if (p.channels != song.channels ||
            p.cells.size() != std::size_t(rows_per_pattern * p.channels))
            return false;
    for (auto o : song.orders)
        if (o != order_skip && o != end_of_song && o >= song.patterns.size()) return false;
    for (const auto& ins : song.instruments) {
        // 0xFFFF0 samples is the instrument length limit.
        if (ins.samples.size() > 0xFFFF0) return false;
        // loop_end is exclusive, so it may equal the sample count, and it must lie past
        // loop_start.
        if (ins.loop && (ins.loop_start >= ins.loop_end || ins.loop_end > ins.samples.size()))
            return false;
    }
    return true;
}

// The tracker's default layout: even channels left, odd ones right.
std::uint8_t channel_setting(int channel) {
    // Channel 0 gives 0, 1 gives 8, 2 gives 1, 3 gives 9, and channel 16 wraps back to 0.
    return std::uint8_t(channel % 2 == 0 ? (channel / 2) % 8 : 8 + (channel / 2) % 8);
}

void write_pattern(Bytes& out, const Pattern& pattern) {
    std::size_t length_at = out.data.size();
    out.u16(0);
    for (int row = 0; row < rows_per_pattern; ++row) {
        for (int ch = 0; ch < pattern.channels; ++ch) {
            const Cell& c = pattern.at(row, ch);
            // The channel number (0..31, as channels <= 32) fills the low five bits beneath the
            // three flags.
            std::uint8_t what = std::uint8_t(ch);
            if (c.note != no_note || c.instrument != 0) what |= cell_note;
            if (c.volume != no_volume) what |= cell_volume;
            if (c.effect != 0) what |= cell_effect;
            // A cell with nothing in it writes no bytes at all.
            if ((what & (cell_note | cell_volume | cell_effect)) == 0) continue;
            out.u8(what);
            if (what & cell_note) {
                out.u8(c.note);
                out.u8(c.instrument);
            }
            if (what & cell_volume) out.u8(c.volume > 64 ? 64 : c.volume);
            if (what & cell_effect) {
                // 'A' becomes 1 and 'T' becomes 20; any other character is written as 0.
                out.u8(c.effect >= 'A' && c.effect <= 'Z' ? std::uint8_t(c.effect - 'A' + 1) : 0);
                out.u8(c.param);
            }
        }
        out.u8(0); // end of row
    }
    // The length word counts itself, as the tracker writes it.
    out.put_u16(length_at, std::uint16_t(out.data.size() - length_at));
}

} // namespace

Pattern::Pattern(int channels)
    : channels(channels), cells(std::size_t(rows_per_pattern * (channels > 0 ? channels : 0))) {}

Cell& Pattern::at(int row, int channel) {
    // cells.at throws std::out_of_range for an index past the end.
    return cells.at(std::size_t(row * channels + channel));
}

const Cell& Pattern::at(int row, int channel) const {
    return cells.at(std::size_t(row * channels + channel));
}

std::vector<std::uint8_t> write_s3m(const Song& song) {
    if (!valid(song)) return {};

    // Three orders gain one end_of_song, giving 4; four orders gain two, giving 6.
    std::vector<std::uint8_t> orders = song.orders;
    orders.push_back(end_of_song);
    if (orders.size() % 2) orders.push_back(end_of_song); // the tracker keeps the count even

    Bytes out;
    out.text(song.title, 28);
    out.u8(0x1A);
    out.u8(16); // module type: ST3
    out.zeros(2);
    out.u16(std::uint16_t(orders.size()));
    out.u16(std::uint16_t(song.instruments.size()));
    out.u16(std::uint16_t(song.patterns.size()));
    out.u16(0); // flags
    out.u16(tracker_version);
    out.u16(unsigned_samples);
    out.text("SCRM", 4);
    out.u8(song.global_volume > 64 ? 64 : song.global_volume);
    out.u8(song.initial_speed);
    out.u8(song.initial_tempo);
    // The low 7 bits carry the master volume, and bit 7 is set.
    out.u8(std::uint8_t(0x80 | (song.master_volume & 0x7F))); // bit 7: stereo
    out.u8(16);                                               // click removal channels
    out.u8(song.panning.empty() ? 0 : pan_table_present);
    out.zeros(8);
    out.u16(0); // no special data
    for (int ch = 0; ch < max_channels; ++ch)
        out.u8(ch < song.channels ? channel_setting(ch) : channel_unused);
    for (auto o : orders)
        out.u8(o);

    // Both pointer tables start as zeros and are patched once each part's paragraph is known.
    std::size_t instrument_pointers = out.data.size();
    out.zeros(2 * song.instruments.size());
    std::size_t pattern_pointers = out.data.size();
    out.zeros(2 * song.patterns.size());
    if (!song.panning.empty()) {
        for (int ch = 0; ch < max_channels; ++ch)
            out.u8(ch < song.channels ? std::uint8_t(0x20 | song.panning[std::size_t(ch)]) : 0);
    }

    // Offsets of each instrument's 3-byte data pointer, patched after the patterns are written.
    std::vector<std::size_t> data_pointer_at;
    for (std::size_t i = 0; i < song.instruments.size(); ++i) {
        const Instrument& ins = song.instruments[i];
        std::size_t para = out.paragraph();
        // The pointer is 16 bits, so headers must start within the first 0xFFFF paragraphs.
        if (para > 0xFFFF) return {};
        out.put_u16(instrument_pointers + 2 * i, std::uint16_t(para));
        std::size_t start = out.data.size();
        out.u8(sample_kind); // PCM sample
        out.text(ins.name, 12);
        data_pointer_at.push_back(out.data.size());
        out.zeros(3); // sample data paragraph, filled in below
        out.u32(std::uint32_t(ins.samples.size()));
        out.u32(ins.loop ? ins.loop_start : 0);
        out.u32(ins.loop ? ins.loop_end : 0);
        out.u8(ins.volume > 64 ? 64 : ins.volume);
        out.u8(0);
        out.u8(0); // not packed
        out.u8(ins.loop ? 1 : 0);
        out.u32(ins.c2_rate);
        out.zeros(12);
        out.text(ins.name, 28);
        out.text("SCRS", 4);
        // 1 + 12 + 3 + 4 + 4 + 4 + 1 + 1 + 1 + 1 + 4 + 12 + 28 + 4 = 80 = 0x50 bytes.
        if (out.data.size() - start != instrument_header_size) return {};
    }
    for (std::size_t i = 0; i < song.patterns.size(); ++i) {
        std::size_t para = out.paragraph();
        if (para > 0xFFFF) return {};
        out.put_u16(pattern_pointers + 2 * i, std::uint16_t(para));
        write_pattern(out, song.patterns[i]);
    }
    for (std::size_t i = 0; i < song.instruments.size(); ++i) {
        std::size_t para = out.paragraph();
        if (para > 0xFFFFFF) return {};
        std::size_t at = data_pointer_at[i];
        // The high byte goes at header offset 0x0D and the low word at 0x0E, matching what
        // s3m_layout reads.
        out.data[at] = std::uint8_t(para >> 16);
        out.put_u16(at + 1, std::uint16_t(para & 0xFFFF));
        for (auto s : song.instruments[i].samples)
            out.u8(std::uint8_t(int(s) + 128)); // the file holds unsigned samples
    }
    out.paragraph();
    if (out.data.size() < header_size) return {};
    return std::move(out.data);
}

bool save_s3m(const Song& song, const std::string& path) {
    std::vector<std::uint8_t> bytes = write_s3m(song);
    if (bytes.empty()) return false;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose runs even after a short write, and ok needs both calls to succeed.
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}

Instrument square_wave(const std::string& name, std::uint32_t length, std::uint32_t period) {
    Instrument ins;
    ins.name = name;
    ins.samples.resize(length);
    // With period 1, period / 2 is 0, so every sample is -127.
    if (period == 0) period = 1;
    for (std::uint32_t i = 0; i < length; ++i)
        ins.samples[i] = (i % period) < period / 2 ? std::int8_t(127) : std::int8_t(-127);
    // Zero or one sample is not looped, since valid needs loop_start < loop_end.
    ins.loop = length > 1;
    ins.loop_start = 0;
    ins.loop_end = length;
    return ins;
}

} // namespace s3m
