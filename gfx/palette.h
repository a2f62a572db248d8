// The 256-entry VGA palette: read from a .pal, filled with one colour, sent to
// the DAC, and faded towards another palette one display frame a step, all in
// 8.8 fixed point.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class IFILE;
class Surface;

// One colour as the DAC takes it, 6-bit levels, in memory order blue, green,
// red, 0: read as a little-endian 32-bit number white is 003F3F3Fh.
struct Colour {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    std::uint8_t unused = 0;
};

class Palette {
  public:
    // Entry values for set_all, as a little-endian 32-bit number: 00RRGGBBh.
    static constexpr std::uint32_t black = 0x00000000;
    static constexpr std::uint32_t white = 0x003F3F3F;

    Palette(); // all black

    void set_all(std::uint32_t value);
    // Reads the 768 bytes of a .pal (red, green, blue triples) in one read and
    // takes triples first to last (inclusive, cut to 0-255); the other entries
    // keep their colours.  Bytes the stream does not deliver are level 0.
    // Returns the stream so that the caller can destroy it in the same
    // statement; a null stream delivers nothing.
    IFILE* load_pal(IFILE* in, int first, int last);
    IFILE* load_pal(IFILE* in);
    // Entries first to last (cut to 0-255) to the DAC at the next retrace.
    void upload(int first, int last) const;
    void upload_all() const;

    // One fade at a time.  The fade runs from these entries to the target's
    // (read here only); neither palette's entries change, only `work` and the
    // display.  Fewer than 1 step counts as 1.
    void fade_start(const Palette& target, int first, int last, int steps);
    // Shows the next of the steps - 1 intermediate palettes, at least one
    // display frame after the last: waits for the end of a retrace, then for
    // the start of the next, and writes during it.  Past the last one, or with
    // no fade started, does nothing at all.
    void fade_step(Surface& screen);
    void fade_end();
    void fade(Surface& screen, const Palette& target, int first, int last, int steps);

    Palette(const Palette&) = delete;
    Palette& operator=(const Palette&) = delete;

    std::array<Colour, 256> entries;
    // Fade state, present from fade_start to fade_end: per entry the change a
    // step of red, green, blue in 1/256 of a level, and the colours shown.
    std::unique_ptr<std::int32_t[]> deltas;
    std::unique_ptr<Colour[]> work;
    std::int32_t steps = 0;
    std::int32_t first = 0;
    std::int32_t last = 0;
    std::int32_t step = 0;
};

// Sends count entries (at most 256) to the DAC from index start: waits for a
// retrace in progress to end and the next to begin, then writes the index to
// port 3C8h and red, green, blue of each entry to port 3C9h.
void write_dac(int start, int count, const Colour* entries);

// The .pal layout of a palette's entries, for the tools that make content.
std::vector<std::uint8_t> pal_bytes(const Palette& palette);
