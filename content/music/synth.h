// The demo song's instruments, made by synthesis: decaying sines and noise
// for the drums, additive and pulse waves for the tuned voices.  Every sound
// is worked out in floating point and stored as 8-bit signed PCM at full
// scale; the instrument's default volume sets its level in the mix.
//
// Tuned instruments play middle C (261.63 Hz) at the tracker's C-4 (the
// note byte 40h, which plays a sample at its C2 rate); drums sound as
// synthesised at C-4 and higher or lower at other notes.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/lib/s3m_writer.h"

namespace music {

constexpr std::uint32_t drum_rate = 22050;

// Peak-normalises `wave` to 8 bits.  With loop_end above loop_start the
// samples from loop_start to loop_end repeat.
s3m::Instrument make_instrument(const char* name, const std::vector<float>& wave,
                                std::uint32_t c2_rate, std::uint8_t volume,
                                std::uint32_t loop_start = 0, std::uint32_t loop_end = 0);

s3m::Instrument kick();
s3m::Instrument snare();
s3m::Instrument hihat(bool open);
s3m::Instrument crash();
// A swelling cymbal that peaks at its very end, for the run into a downbeat.
s3m::Instrument riser(double seconds);
s3m::Instrument tom();
s3m::Instrument bass();
s3m::Instrument lead();
s3m::Instrument pad();
s3m::Instrument chip();

} // namespace music
