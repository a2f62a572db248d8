#include "content/music/song.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "content/music/synth.h"

namespace music {

namespace {

// Instrument numbers, 1-based as the tracker counts them.
enum : std::uint8_t {
    i_kick = 1,
    i_snare,
    i_closed_hat,
    i_open_hat,
    i_crash,
    i_riser,
    i_tom,
    i_bass,
    i_lead,
    i_pad,
    i_chip,
};

enum : int {
    c_kick,
    c_snare, // snare and toms
    c_hat,
    c_crash,
    c_riser,
    c_bass,
    c_lead,
    c_echo, // the lead again, three rows later and softer
    c_arp,
    c_pad1,
    c_pad2,
    c_pad3,
    channel_count
};

// 0 is hard left, 15 hard right: drums and bass near the middle, the lead
// and its echo on opposite sides, the pad voices spread out.
constexpr std::uint8_t pans[channel_count] = {7, 8, 10, 5, 9, 7, 6, 11, 10, 3, 12, 8};

constexpr int bar = 16;        // rows in a bar of four beats
constexpr int drum_pitch = 60; // C-4: the drums sound as synthesised

// Scientific pitch (MIDI numbering, middle C = 60) to the tracker's note.
std::uint8_t tracker_note(int pitch) {
    return s3m::note(pitch / 12 - 1, pitch % 12);
}

// "A5", "C#6" to a pitch number.
int pitch_of(const std::string& name) {
    static const int semitones[7] = {9, 11, 0, 2, 4, 5, 7}; // A to G
    int semitone = semitones[name.at(0) - 'A'];
    std::size_t at = 1;
    if (name.at(at) == '#') {
        ++semitone;
        ++at;
    }
    return 12 * (std::atoi(name.c_str() + at) + 1) + semitone;
}

void put(s3m::Pattern& p, int row, int channel, int pitch, std::uint8_t instrument, int volume,
         char effect = 0, std::uint8_t param = 0) {
    s3m::Cell& c = p.at(row, channel);
    c.note = tracker_note(pitch);
    c.instrument = instrument;
    c.volume = std::uint8_t(volume);
    if (effect) {
        c.effect = effect;
        c.param = param;
    }
}

void effect(s3m::Pattern& p, int row, int channel, char effect, std::uint8_t param) {
    s3m::Cell& c = p.at(row, channel);
    c.effect = effect;
    c.param = param;
}

struct Chord {
    int bass;                   // root, low
    int arp;                    // root of the arpeggio
    std::uint8_t arp_intervals; // Jxy: the third and the fifth above it
    int pad[3];                 // close voicing around middle C
};

constexpr std::uint8_t minor = 0x37, major = 0x47;
const Chord Am{33, 81, minor, {57, 60, 64}};
const Chord F{29, 77, major, {57, 60, 65}};
const Chord C{36, 72, major, {55, 60, 64}};
const Chord G{31, 79, major, {55, 59, 62}};
const Chord E{28, 76, major, {56, 59, 64}};
const Chord Dm{38, 74, minor, {57, 62, 65}};

// --- Drums ----------------------------------------------------------------

void kick_at(s3m::Pattern& p, int row, int volume = 60) {
    put(p, row, c_kick, drum_pitch, i_kick, volume);
}
void snare_at(s3m::Pattern& p, int row, int volume = 54) {
    put(p, row, c_snare, drum_pitch, i_snare, volume);
}
void tom_at(s3m::Pattern& p, int row, int pitch, int volume = 50) {
    put(p, row, c_snare, pitch, i_tom, volume);
}
void hat_at(s3m::Pattern& p, int row, int volume, bool open = false) {
    put(p, row, c_hat, drum_pitch, open ? i_open_hat : i_closed_hat, volume);
}
void crash_at(s3m::Pattern& p, int row, int volume = 44) {
    put(p, row, c_crash, drum_pitch, i_crash, volume);
}
// The swelling cymbal lasts 16 rows and peaks as the next bar begins.
void riser_at(s3m::Pattern& p, int row, int volume = 40) {
    put(p, row, c_riser, drum_pitch, i_riser, volume);
}

// Four on the floor, snare on two and four, open hats on the off-beats.
void dance_beat(s3m::Pattern& p, int first_bar, int bars) {
    for (int b = first_bar; b < first_bar + bars; ++b) {
        const int r0 = b * bar;
        for (int beat = 0; beat < 4; ++beat)
            kick_at(p, r0 + 4 * beat);
        snare_at(p, r0 + 4);
        snare_at(p, r0 + 12);
        for (int r = 0; r < bar; r += 2)
            hat_at(p, r0 + r, r % 4 == 2 ? 26 : 16, r % 4 == 2);
    }
}

// A broken beat: kick on one, the and of two and three, busier hats.
void break_beat(s3m::Pattern& p, int first_bar, int bars) {
    for (int b = first_bar; b < first_bar + bars; ++b) {
        const int r0 = b * bar;
        kick_at(p, r0);
        kick_at(p, r0 + 6, 52);
        kick_at(p, r0 + 10);
        snare_at(p, r0 + 4);
        snare_at(p, r0 + 12);
        snare_at(p, r0 + 15, 18);
        for (int r = 0; r < bar; ++r)
            if (r != 15) hat_at(p, r0 + r, r % 2 ? 12 : 22);
    }
}

// A snare roll over [from, to): one hit every `step` rows, growing from
// `quiet` to `loud`.
void snare_roll(s3m::Pattern& p, int from, int to, int step, int quiet, int loud) {
    for (int r = from; r < to; r += step)
        snare_at(p, r, quiet + (loud - quiet) * (r - from) / (to - from));
}

// --- Tuned voices -----------------------------------------------------------

// Octave bass in eighths.
void rolling_bass(s3m::Pattern& p, int b, const Chord& chord) {
    for (int r = 0; r < bar; r += 2)
        put(p, b * bar + r, c_bass, chord.bass + (r % 4 == 2 ? 12 : 0), i_bass,
            r % 4 == 2 ? 34 : 42);
}

// Root on one and the and of two, octave on the and of three.
void sparse_bass(s3m::Pattern& p, int b, const Chord& chord) {
    put(p, b * bar, c_bass, chord.bass, i_bass, 46);
    put(p, b * bar + 6, c_bass, chord.bass, i_bass, 40);
    put(p, b * bar + 10, c_bass, chord.bass + 12, i_bass, 38);
}

void pads(s3m::Pattern& p, int row, const Chord& chord, int volume) {
    for (int v = 0; v < 3; ++v)
        put(p, row, c_pad1 + v, chord.pad[v], i_pad, volume);
}

// The chip arpeggiates the chord on every row from `from` to `to`,
// plucked again every `step` rows.
void arp(s3m::Pattern& p, int from, int to, const Chord& chord, int volume, int step = 4) {
    for (int r = from; r < to; ++r) {
        if ((r - from) % step == 0)
            put(p, r, c_arp, chord.arp, i_chip, volume, 'J', chord.arp_intervals);
        else
            effect(p, r, c_arp, 'J', chord.arp_intervals);
    }
}

constexpr std::uint8_t vibrato = 0x44; // Hxy: speed 4, depth 4
constexpr int echo_delay = 3;

// A line of the lead, one token a row from `first`: a pitch ("C#6"),
// "." (nothing new), "~" (vibrato on the held note) or "^" (note off).
// The echo channel repeats it three rows later at a third of the volume.
void melody(s3m::Pattern& p, int first, int volume, const char* tokens) {
    std::istringstream in(tokens);
    std::string t;
    for (int row = first; in >> t && row < s3m::rows_per_pattern; ++row) {
        const int echo_row = row + echo_delay;
        const bool echo = echo_row < s3m::rows_per_pattern;
        if (t == ".") continue;
        if (t == "~") {
            effect(p, row, c_lead, 'H', vibrato);
            if (echo) effect(p, echo_row, c_echo, 'H', vibrato);
        } else if (t == "^") {
            p.at(row, c_lead).note = s3m::note_cut;
            if (echo) p.at(echo_row, c_echo).note = s3m::note_cut;
        } else {
            put(p, row, c_lead, pitch_of(t), i_lead, volume);
            if (echo) put(p, echo_row, c_echo, pitch_of(t), i_lead, volume / 3);
        }
    }
}

// Four chords a pattern, one a bar, with their pads.
void chords(s3m::Pattern& p, const Chord* four, int pad_volume) {
    for (int b = 0; b < 4; ++b)
        pads(p, b * bar, four[b], pad_volume);
}

// --- The patterns -------------------------------------------------------------

s3m::Pattern intro() {
    s3m::Pattern p(channel_count);
    pads(p, 0, Am, 24);
    pads(p, 16, F, 24);
    pads(p, 32, G, 26);
    arp(p, 16, 32, F, 8);
    arp(p, 32, 47, G, 12);
    // A soft low root under each chord, so the pads do not float alone.
    put(p, 0, c_bass, Am.bass, i_bass, 28);
    put(p, 16, c_bass, F.bass, i_bass, 28);
    put(p, 32, c_bass, G.bass, i_bass, 30);
    // (0,47): the first picture leaves on a hit a sixteenth before the bar,
    // the harmony turns to E, and a snare roll grows under a swelling cymbal.
    kick_at(p, 47);
    crash_at(p, 47, 48);
    put(p, 47, c_bass, E.bass, i_bass, 48);
    pads(p, 47, E, 28);
    arp(p, 47, 64, E, 16);
    riser_at(p, 48);
    snare_roll(p, 48, 59, 1, 8, 36);
    // (0,59): the second picture comes in on a run of toms down into the beat.
    const int toms[] = {67, 64, 60, 57, 53};
    for (int i = 0; i < 5; ++i)
        tom_at(p, 59 + i, toms[i], 44 + 3 * i);
    return p;
}

s3m::Pattern beat_drops() {
    s3m::Pattern p(channel_count);
    const Chord four[] = {Am, F, C, G};
    crash_at(p, 0);
    chords(p, four, 22);
    dance_beat(p, 0, 2);
    dance_beat(p, 2, 1);
    for (int b = 0; b < 3; ++b) {
        rolling_bass(p, b, four[b]);
        arp(p, b * bar, b * bar + bar, four[b], 18);
    }
    // (1,47): a stop.  Cymbal and kick on the sixteenth before the bar, the
    // chord held while the drums stay out, then a fill back in.
    kick_at(p, 47);
    crash_at(p, 47, 50);
    pads(p, 47, G, 26);
    put(p, 47, c_bass, G.bass, i_bass, 50);
    arp(p, 47, 64, G, 14, 8);
    for (int r = 48; r < 56; r += 2)
        hat_at(p, r, 10);
    snare_at(p, 56, 30);
    snare_at(p, 58, 36);
    snare_at(p, 60, 42);
    snare_at(p, 61, 46);
    tom_at(p, 62, 62, 50);
    tom_at(p, 63, 55, 54);
    return p;
}

s3m::Pattern lead_enters() {
    s3m::Pattern p(channel_count);
    const Chord four[] = {Am, F, C, G};
    crash_at(p, 0);
    chords(p, four, 20);
    dance_beat(p, 0, 2);
    // Bar three plays on to row 43 and holds its breath for a row; the fill
    // starts at (2,45).
    for (int r = 32; r < 44; r += 4)
        kick_at(p, r);
    snare_at(p, 36);
    for (int r = 32; r < 44; r += 2)
        hat_at(p, r, r % 4 == 2 ? 26 : 16, r % 4 == 2);
    for (int b = 0; b < 3; ++b) {
        rolling_bass(p, b, four[b]);
        arp(p, b * bar, b * bar + bar, four[b], 12);
    }
    melody(p, 0, 40,
           "E5 . . . ~ ~ ~ ~ A5 . . . G5 . E5 . "
           "F5 . . . ~ ~ ~ ~ A5 . . . C6 . A5 . "
           "G5 . . . ~ ~ ~ ~ E5 . . . G5 C6 ~ ~ "
           "B5 . ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~");
    // (2,45): toms tumble down and the beat falls to half time under the
    // held note while the third picture goes and the fourth comes.
    kick_at(p, 45);
    tom_at(p, 45, 65, 46);
    tom_at(p, 46, 60, 50);
    tom_at(p, 47, 55, 54);
    crash_at(p, 48, 40);
    kick_at(p, 48);
    snare_at(p, 56, 40);
    for (int r = 48; r < 64; r += 4)
        hat_at(p, r, 20, r % 8 == 4);
    put(p, 48, c_bass, G.bass, i_bass, 46);
    put(p, 56, c_bass, G.bass + 12, i_bass, 36);
    arp(p, 48, 64, G, 10, 8);
    return p;
}

s3m::Pattern build_up() {
    s3m::Pattern p(channel_count);
    // The lead's held B would clash with D minor and F: let it go.
    melody(p, 0, 0, "^");
    pads(p, 0, Dm, 22);
    pads(p, 16, F, 22);
    pads(p, 32, E, 24);
    const Chord four[] = {Dm, F, E, E};
    for (int b = 0; b < 4; ++b) {
        for (int beat = 0; beat < 4; ++beat)
            kick_at(p, b * bar + 4 * beat, 52 + 2 * b);
        for (int r = 0; r < bar; r += 2)
            put(p, b * bar + r, c_bass, four[b].bass + (r % 4 ? 12 : 0), i_bass, 36 + 2 * b);
        arp(p, b * bar, b * bar + bar, four[b], 10 + 4 * b, 2);
    }
    for (int r = 0; r < 32; r += 4)
        hat_at(p, r + 2, 20, true);
    snare_at(p, 4, 40);
    snare_at(p, 12, 40);
    snare_at(p, 20, 40);
    snare_at(p, 28, 40);
    snare_roll(p, 32, 48, 2, 20, 36);
    snare_roll(p, 48, 64, 1, 36, 56);
    riser_at(p, 48, 48);
    melody(p, 32, 38,
           "B4 . . . E5 . . . G#5 . . . B5 . . . "
           "D6 . . . ~ ~ ~ ~ E6 . ~ ~ ~ ~ ~ ~");
    return p;
}

s3m::Pattern theme(const Chord (&four)[4], const char* line, bool broken_beat) {
    s3m::Pattern p(channel_count);
    crash_at(p, 0);
    chords(p, four, 20);
    if (broken_beat)
        break_beat(p, 0, 4);
    else
        dance_beat(p, 0, 4);
    for (int b = 0; b < 4; ++b) {
        rolling_bass(p, b, four[b]);
        arp(p, b * bar, b * bar + bar, four[b], 14);
    }
    melody(p, 0, 40, line);
    return p;
}

s3m::Pattern theme_a1() {
    const Chord four[] = {Am, F, C, G};
    return theme(four,
                 "E5 . . A5 . . C6 . B5 . A5 . G5 . A5 . "
                 "F5 . . . ~ ~ A5 . C6 . A5 . F5 . E5 . "
                 "E5 . . G5 . . C6 . D6 . E6 . D6 . C6 . "
                 "B5 . . . ~ ~ D6 . B5 . . . G5 . B5 .",
                 false);
}

s3m::Pattern theme_a2() {
    const Chord four[] = {Am, F, G, E};
    return theme(four,
                 "C6 . . B5 . . A5 . E6 . ~ ~ ~ ~ D6 . "
                 "C6 . . A5 . . F5 . A5 . C6 . F6 . E6 . "
                 "D6 . . . ~ ~ B5 . G5 . B5 . D6 . F6 . "
                 "E6 . ~ ~ ~ ~ ~ ~ G#5 . B5 . D6 . B5 .",
                 false);
}

s3m::Pattern theme_b1() {
    const Chord four[] = {Dm, Am, F, G};
    return theme(four,
                 "F5 . ~ ~ ~ ~ ~ ~ E5 . F5 . A5 . ~ ~ "
                 "E5 . ~ ~ ~ ~ ~ ~ C5 . D5 . E5 . ~ ~ "
                 "A5 . ~ ~ ~ ~ ~ ~ G5 . F5 . C6 . ~ ~ "
                 "B5 . ~ ~ ~ ~ ~ ~ A5 . G5 . D5 . ~ ~",
                 true);
}

s3m::Pattern theme_b2() {
    const Chord four[] = {Dm, Am, E, E};
    s3m::Pattern p = theme(four,
                           "A5 . ~ ~ ~ ~ D6 . ~ ~ C6 . A5 . F5 . "
                           "E6 . ~ ~ ~ ~ C6 . ~ ~ B5 . A5 . E5 . "
                           "G#5 . ~ ~ ~ ~ B5 . ~ ~ E6 . D6 . B5 . "
                           "E6 . ~ ~ ~ ~ ~ ~ ^",
                           true);
    // The last half bar is a fill into the breakdown.
    for (int r = 56; r < 64; ++r) {
        p.at(r, c_kick) = s3m::Cell{};
        p.at(r, c_snare) = s3m::Cell{};
        p.at(r, c_hat) = s3m::Cell{};
    }
    snare_roll(p, 56, 60, 1, 30, 42);
    tom_at(p, 60, 64, 48);
    tom_at(p, 61, 60, 50);
    tom_at(p, 62, 57, 52);
    tom_at(p, 63, 52, 56);
    return p;
}

s3m::Pattern breakdown() {
    s3m::Pattern p(channel_count);
    const Chord four[] = {Am, F, C, G};
    chords(p, four, 26);
    for (int b = 0; b < 4; ++b) {
        sparse_bass(p, b, four[b]);
        arp(p, b * bar, b * bar + bar, four[b], 16, 8);
        kick_at(p, b * bar, 50);
    }
    for (int r = 2; r < 48; r += 4)
        hat_at(p, r, 14, true);
    kick_at(p, 8, 40);
    kick_at(p, 24, 40);
    kick_at(p, 40, 40);
    // Building again for the last bar: kicks on every beat and a roll.
    for (int r = 52; r < 64; r += 4)
        kick_at(p, r, 54);
    snare_roll(p, 48, 56, 2, 16, 30);
    snare_roll(p, 56, 64, 1, 30, 52);
    riser_at(p, 48, 44);
    return p;
}

s3m::Pattern theme_a3() {
    const Chord four[] = {Am, F, G, E};
    s3m::Pattern p = theme(four,
                           "A5 . . C6 . . E6 . D6 . C6 . B5 . C6 . "
                           "A5 . . . ~ ~ C6 . F6 . E6 . C6 . A5 . "
                           "B5 . . D6 . . G6 . F6 . D6 . B5 . D6 . "
                           "E6 . ~ ~ ~ ~ ~ ~ D6 . B5 . G#5 . B5 .",
                           false);
    // Round again: the last row jumps back to the main theme.
    effect(p, 63, c_kick, 'B', std::uint8_t(loop_order));
    return p;
}

} // namespace

s3m::Song compose_song() {
    s3m::Song song;
    song.title = "Skelwyn Road";
    song.channels = channel_count;
    song.initial_speed = song_speed;
    song.initial_tempo = song_tempo;
    song.global_volume = 64;
    song.master_volume = 56;
    song.panning.assign(pans, pans + channel_count);

    song.instruments = {kick(), snare(), hihat(false), hihat(true), crash(), riser(1.92),
                        tom(),  bass(),  lead(),       pad(),       chip()};

    song.patterns = {intro(),    beat_drops(), lead_enters(), build_up(),  theme_a1(),
                     theme_a2(), theme_b1(),   theme_b2(),    breakdown(), theme_a3()};
    for (int i = 0; i < song_orders; ++i)
        song.orders.push_back(std::uint8_t(i));
    return song;
}

} // namespace music
