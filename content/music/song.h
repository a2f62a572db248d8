// The demo show's song, "Skelwyn Road": an A-minor tune at 125 BPM
// (speed 6, tempo 125, 16th-note rows of 0.12 s, 64 rows a pattern).
//
// Order list (one pattern each, played in order, then looping to order 4):
//   0  intro: pads alone; at row 47 a hit and a snare roll, at row 59 a tom
//      run into the beat
//   1  the beat drops; at row 47 a stop with a cymbal, drums out, a fill
//   2  the lead comes in; at row 45 a tom fill and a half-time tail
//   3  the build-up: snare roll and swelling cymbal into the main theme
//   4  main theme A            (the menu appears here)
//   5  theme A, second half
//   6  theme B
//   7  theme B, second half, ends on a fill
//   8  breakdown, building again at row 48
//   9  theme A, closing variation; jumps back to order 4 on its last row
//
// The opening slides wait for (0,47), (0,59), (1,47), (2,45) and (4,0);
// those rows carry the hits and fills listed above.
#pragma once

#include <cstdint>

#include "tools/lib/s3m_writer.h"

namespace music {

constexpr std::uint8_t song_speed = 6;
constexpr std::uint8_t song_tempo = 125;
constexpr int song_orders = 10;
constexpr int loop_order = 4;

s3m::Song compose_song();

} // namespace music
