/*
 * Checks Palette and write_dac against the VGA that FreshMachine resets before each test. It
 * covers how entries are stored and filled from .pal bytes, which DAC entries upload writes and
 * when, and how a fade moves the DAC toward another palette one step per frame. DAC levels are
 * read back directly through dac_levels. FrameRecorder, plugged in as the clock host, samples one
 * entry's red level at each frame end, so a fade's visible levels can be compared frame by frame.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fresh_machine.h"
#include "gfx/palette.h"
#include "gfx/screen.h"
#include "memory_stream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Levels = std::vector<int>;
using PaletteTest = FreshMachine;

// Reads an entry's four bytes as one host-order word, so entries can be compared with the values
// given to set_all.
std::uint32_t value_of(const Colour& c) {
    std::uint32_t v;
    std::memcpy(&v, &c, 4);
    return v;
}

// A .pal whose triple i is (i, i / 2, 255 - i) cut to six bits, offset by `seed`.
Bytes pal_levels(int seed) {
    // Each level is masked to 0-63, the range of a 6-bit DAC level, so loading and uploading carry
    // them unchanged.
    Bytes pal(768);
    for (int i = 0; i < 256; ++i) {
        pal[std::size_t(3 * i + 0)] = std::uint8_t((i + seed) & 63);
        pal[std::size_t(3 * i + 1)] = std::uint8_t((i / 2 + seed) & 63);
        pal[std::size_t(3 * i + 2)] = std::uint8_t((255 - i + seed) & 63);
    }
    return pal;
}

Bytes dac() {
    return Bytes(platform::dac_levels(), platform::dac_levels() + 768);
}

// Records what the display shows at the end of every frame: the red level of
// one DAC entry.
struct FrameRecorder : platform::ClockHost {
    int entry = 0;
    Levels red;
    // Schedules nothing and lets time run straight to the requested tick; the recorder only
    // observes frame ends.
    platform::Ticks next_event(platform::Ticks) override { return platform::never; }
    platform::Ticks advance(platform::Ticks, platform::Ticks to) override { return to; }
    void frame_ended(std::int64_t) override { red.push_back(platform::dac_levels()[entry * 3]); }
};

} // namespace

TEST_F(PaletteTest, NewPaletteIsBlackAndSetAllStoresTheValueLittleEndian) {
    Palette p;
    for (const Colour& c : p.entries)
        ASSERT_EQ(value_of(c), 0u);
    p.set_all(0x003F3F3F);
    for (const Colour& c : p.entries) {
        ASSERT_EQ(c.blue, 63);
        ASSERT_EQ(c.green, 63);
        ASSERT_EQ(c.red, 63);
        ASSERT_EQ(c.unused, 0);
    }
    // 0x04030201 puts 1 in blue and 4 in unused, so blue is the lowest byte and unused the
    // highest.
    p.set_all(0x04030201);
    EXPECT_EQ(p.entries[200].blue, 1);
    EXPECT_EQ(p.entries[200].unused, 4);
}

TEST_F(PaletteTest, PalTriplesBecomeBlueGreenRedZeroEntries) {
    Bytes pal(768, 0);
    pal[0] = 63;
    // A .pal triple is red, green, blue: entry 5 gets red 1, green 2, blue 3, which value_of reads
    // as 0x00010203, and entry 0's red 63 sits in its third byte.
    pal[3 * 5 + 0] = 1, pal[3 * 5 + 1] = 2, pal[3 * 5 + 2] = 3;
    MemoryStream in(pal);
    Palette p;
    p.set_all(0xFFFFFFFF);
    EXPECT_EQ(p.load_pal(&in), &in);
    const std::uint8_t* e0 = reinterpret_cast<const std::uint8_t*>(&p.entries[0]);
    EXPECT_EQ(Bytes(e0, e0 + 4), (Bytes{0x00, 0x00, 0x3F, 0x00}));
    EXPECT_EQ(value_of(p.entries[5]), 0x00010203u);
}

TEST_F(PaletteTest, LoadPalChangesExactlyTheRangeAndAlwaysConsumes768Bytes) {
    struct Case {
        int first, last, lo, hi; // lo..hi: the entries that change
    };
    // lo above hi means no entry changes. Ranges are cut to 0-255, so -5..3 changes 0-3 and
    // 250..300 changes 250-255, while 300..400, 10..5 and -9..-1 change nothing; all 768 bytes are
    // still read in one call.
    const Case cases[] = {{16, 31, 16, 31}, {0, 255, 0, 255},     {255, 255, 255, 255},
                          {-5, 3, 0, 3},    {250, 300, 250, 255}, {300, 400, 1, 0},
                          {10, 5, 1, 0},    {-9, -1, 1, 0}};
    const Bytes pal = pal_levels(1);
    for (const Case& c : cases) {
        Bytes stream = pal;
        stream.push_back(77); // the next entry's first byte stays in the stream
        MemoryStream in(stream);
        Palette p;
        p.set_all(0x00151515);
        p.load_pal(&in, c.first, c.last);
        EXPECT_EQ(in.position, 768u);
        EXPECT_EQ(in.reads, 1);
        for (int i = 0; i < 256; ++i) {
            const bool changed = i >= c.lo && i <= c.hi;
            const Colour& e = p.entries[std::size_t(i)];
            const std::uint32_t want = changed ? std::uint32_t(pal[std::size_t(3 * i)] << 16 |
                                                               pal[std::size_t(3 * i + 1)] << 8 |
                                                               pal[std::size_t(3 * i + 2)])
                                               : 0x00151515u;
            ASSERT_EQ(value_of(e), want) << c.first << ".." << c.last << " entry " << i;
        }
    }
}

// Entries beyond what the stream delivered end with level zero rather than keeping the earlier
// 63s; 299 bytes fill entries 0-98 and the first two levels of entry 99.
TEST_F(PaletteTest, ShortPalGivesLevelZeroForWhatIsMissing) {
    const Bytes pal = pal_levels(3);
    for (std::size_t delivered : {0u, 1u, 299u, 767u}) {
        MemoryStream in(Bytes(pal.begin(), pal.begin() + std::ptrdiff_t(delivered)));
        Palette p;
        p.set_all(0x003F3F3F);
        p.load_pal(&in);
        for (std::size_t i = 0; i < 256; ++i) {
            const Colour& e = p.entries[i];
            const Bytes got{e.red, e.green, e.blue};
            for (std::size_t c = 0; c < 3; ++c)
                ASSERT_EQ(got[c], 3 * i + c < delivered ? pal[3 * i + c] : 0)
                    << delivered << " delivered, entry " << i;
        }
    }
    Palette p;
    p.set_all(0x00010101);
    // With no stream, load_pal returns null and zeroes the entries.
    EXPECT_EQ(p.load_pal(nullptr), nullptr);
    EXPECT_EQ(value_of(p.entries[9]), 0u);
}

TEST_F(PaletteTest, UploadSendsTheRangeRedFirstDuringTheRetrace) {
    MemoryStream in(pal_levels(5));
    Palette p;
    p.load_pal(&in);
    const Bytes before = dac();

    // Entries 0-7 are 24 DAC bytes, and the DAC receives them in .pal order, red first.
    p.upload(0, 7);
    EXPECT_TRUE(in_retrace()); // written once the retrace had begun
    Bytes expected = before;
    for (std::size_t i = 0; i < 24; ++i)
        expected[i] = pal_levels(5)[i];
    EXPECT_EQ(dac(), expected);

    // Another range lands at its own DAC index; a range outside 0-255 is cut.
    p.upload(250, 300);
    for (std::size_t i = 250 * 3; i < 768; ++i)
        expected[i] = pal_levels(5)[i];
    EXPECT_EQ(dac(), expected);
    // A range whose first is above its last leaves the DAC untouched.
    p.upload(9, 8);
    EXPECT_EQ(dac(), expected);

    p.upload_all();
    EXPECT_EQ(dac(), pal_levels(5));
}

TEST_F(PaletteTest, WriteDacWaitsForARetraceToEndAndTheNextToBegin) {
    const platform::RetraceTiming t = platform::retrace_timing();
    const Colour c{1, 2, 3, 0};
    // Waits until the first retrace has started, so the write below is issued from inside it.
    while (!in_retrace()) // inside the first retrace
        platform::idle();
    write_dac(255, 1, &c);
    // write_dac lets the retrace in progress end and writes when the next one begins, one frame
    // plus the pulse start from time 0.
    EXPECT_EQ(platform::now(), t.frame + t.pulse_start); // not the one in progress
    // Colour{1, 2, 3, 0} is blue 1, green 2, red 3, so entry 255's red-first DAC bytes are 3, 2,
    // 1.
    EXPECT_EQ(Bytes(platform::dac_levels() + 765, platform::dac_levels() + 768), (Bytes{3, 2, 1}));
}

namespace {

// Fades entry 0's red level on a fresh machine and returns the levels the
// display shows, one per frame, from the first frame the fade changes to the
// frame after it returns.  The frame the first step waits through still shows
// the start palette; each step's palette is written at the start of a retrace
// and shown from that retrace's end, the last one's just after the fade.
struct FadeRun {
    Levels shown;
    std::int64_t frames = 0; // frames that ended while the fade ran
    bool entries_kept = false;
    bool state_released = false;
};

// Resets the clock and VGA itself because one test runs several cases. The start palette has red
// `from`, and the target has red `to` with blue 63.
FadeRun run_fade(int from, int to, int steps) {
    platform::reset_clock();
    platform::reset_vga();
    Screen screen(320, 200);
    Palette start, target;
    start.set_all(std::uint32_t(from) << 16);
    target.set_all(std::uint32_t(to) << 16 | 0x3F);
    start.upload_all();

    FrameRecorder recorder;
    platform::set_clock_host(&recorder);
    const std::int64_t before = platform::frames_ended();
    start.fade(screen, target, 0, 255, steps);
    FadeRun run;
    run.frames = platform::frames_ended() - before;
    // The last step's palette goes in at the start of a retrace and shows only from its end, so
    // this wait lets the recorder see it.
    screen.wait_retrace();
    platform::set_clock_host(nullptr);

    EXPECT_FALSE(recorder.red.empty());
    EXPECT_EQ(recorder.red.front(), from) << "the first frame shows the start palette";
    // Drops the frame that still shows the start palette.
    run.shown.assign(recorder.red.begin() + 1, recorder.red.end());
    run.entries_kept = value_of(start.entries[0]) == std::uint32_t(from) << 16;
    run.state_released = !start.work && !start.deltas;
    return run;
}

} // namespace

TEST_F(PaletteTest, FadeShowsItsIntermediateLevelsOneAFrame) {
    struct Case {
        const char* name;
        int from, to, steps;
        Levels shown;
    };
    Levels up64, down64;
    for (int v = 0; v <= 62; ++v) {
        up64.push_back(v);
        down64.push_back(62 - v);
    }
    // Expected levels are start×256 plus step×delta, divided by 256, with delta = (to −
    // from)×256/steps. For 10 to 20 in 4, delta 640 gives 3200, 3840, 4480 → 12, 15, 17, the
    // levels of steps 1 to steps − 1. For 2 to 0 in 6, delta is −85 rather than −86, so step 3
    // gives 512 − 255 = 257 and still shows 1.
    const Case cases[] = {
        {"10 to 20 in 4", 10, 20, 4, {12, 15, 17}},
        {"1 step shows nothing", 0, 63, 1, {}},
        {"2 steps show the middle", 0, 63, 2, {31}},
        {"0 to 63 in 64", 0, 63, 64, up64},
        {"63 to 0 in 64", 63, 0, 64, down64},
        {"deltas round toward zero", 2, 0, 6, {1, 1, 1, 0, 0}},
        {"no change", 40, 40, 3, {40, 40}},
    };
    for (const Case& c : cases) {
        const FadeRun run = run_fade(c.from, c.to, c.steps);
        EXPECT_EQ(run.shown, c.shown) << c.name;
        EXPECT_EQ(run.frames, c.steps - 1) << c.name;
        EXPECT_TRUE(run.entries_kept) << c.name;
        EXPECT_TRUE(run.state_released) << c.name;
    }
}

TEST_F(PaletteTest, SlowFadeOver128StepsClimbsHalfALevelAStep) {
    // Delta is 63×256/128 = 126, so steps 1-5 give 126, 252, 378, 504, 630 → 0, 0, 1, 1, 2, and
    // step 127 gives 16002 → 62.
    const FadeRun run = run_fade(0, 63, 128);
    ASSERT_EQ(run.shown.size(), 127u);
    EXPECT_EQ(Levels(run.shown.begin(), run.shown.begin() + 5), (Levels{0, 0, 1, 1, 2}));
    EXPECT_EQ(run.shown.back(), 62);
    for (std::size_t i = 1; i < run.shown.size(); ++i)
        ASSERT_LE(run.shown[i] - run.shown[i - 1], 1);
}

TEST_F(PaletteTest, SixtyFourStepFadeLastsSixtyThreeFrames) {
    Screen screen(320, 200);
    Palette black, white;
    white.set_all(0x003F3F3F);
    black.fade(screen, white, 0, 255, 64);
    // 64 steps take 63 frames and leave every level at 62, since step 63 with delta 252 is 15876 /
    // 256.
    EXPECT_EQ(platform::frames_ended(), 63);
    EXPECT_TRUE(in_retrace()); // the last palette went in during a retrace
    EXPECT_EQ(dac(), Bytes(768, 62));
}

TEST_F(PaletteTest, FadeStepPastTheLastOrWithoutAFadeDoesNothing) {
    Screen screen(320, 200);
    Palette p, target;
    target.set_all(0x00102030);
    // Without fade_start there is nothing to step, so no time passes.
    p.fade_step(screen); // no fade started
    EXPECT_EQ(platform::now(), 0);

    p.fade_start(target, 0, 255, 3);
    p.fade_step(screen);
    p.fade_step(screen);
    const platform::Ticks after_last = platform::now();
    const Bytes shown = dac();
    // Steps past steps − 1 neither wait for a retrace nor touch the DAC, and the step count stays
    // at 2.
    for (int i = 0; i < 5; ++i)
        p.fade_step(screen);
    EXPECT_EQ(platform::now(), after_last);
    EXPECT_EQ(dac(), shown);
    EXPECT_EQ(p.step, 2);
    EXPECT_TRUE(p.work); // the state stays until fade_end
    p.fade_end();
    EXPECT_FALSE(p.work);
    // Fading never changed the palette's own entries; they are still zero.
    EXPECT_EQ(value_of(p.entries[0]), 0u);
}

TEST_F(PaletteTest, FadeStartComputesDeltasTowardZeroAndFadesOnlyItsRange) {
    Palette p, target;
    p.set_all(0x00141414);      // 20
    target.set_all(0x000A0A0A); // 10
    target.entries[7] = Colour{63, 0, 30, 0};
    // Deltas are kept per channel at entry×3 in red, green, blue order, each (target −
    // start)×256/steps truncated toward zero.
    p.fade_start(target, 7, 9, 3);
    EXPECT_EQ(p.deltas[7 * 3 + 0], 10 * 256 / 3);  // red 20 to 30
    EXPECT_EQ(p.deltas[7 * 3 + 1], -20 * 256 / 3); // green 20 to 0
    EXPECT_EQ(p.deltas[7 * 3 + 2], 43 * 256 / 3);  // blue 20 to 63
    EXPECT_EQ(p.deltas[8 * 3 + 0], -853);          // -10 x 256 / 3, not -854
    EXPECT_EQ(p.first, 7);
    EXPECT_EQ(p.last, 9);
    EXPECT_EQ(p.steps, 3);
    EXPECT_EQ(p.step, 0);

    Screen screen(320, 200);
    const Bytes before = dac();
    p.fade_step(screen);
    const Bytes after = dac();
    for (std::size_t i = 0; i < 768; ++i) {
        if (i >= 7 * 3 && i < 10 * 3) continue;
        ASSERT_EQ(after[i], before[i]) << "DAC byte " << i;
    }
    EXPECT_EQ(Bytes(after.begin() + 21, after.begin() + 30),
              (Bytes{23, 13, 34, 16, 16, 16, 16, 16, 16}));
    p.fade_end();
}

TEST_F(PaletteTest, PalBytesIsTheLayoutLoadPalReads) {
    MemoryStream in(pal_levels(9));
    Palette p;
    p.load_pal(&in);
    // pal_bytes turns the entries back into the 768 bytes load_pal took in.
    EXPECT_EQ(pal_bytes(p), pal_levels(9));
}
