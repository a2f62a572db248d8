// The emulated clock.
//
// The original busy-waits on the retrace bit, on the music position and on the
// mouse.  Here every such loop calls idle() once per turn.  Emulated time moves
// only inside idle(), from one hardware event to the next (a retrace edge, an
// input event, an audio period) and never skips one; between two calls of
// idle() it stands still, as if the processor were infinitely fast.
//
// Time is counted in ticks of the VGA's 25.175 MHz dot clock, which makes every
// frame length exact: 800 dots a line, 449 lines a frame in modes 13h and 03h
// (70.086 Hz), 525 lines in mode 12h (59.94 Hz).
#pragma once

#include <cstdint>

namespace platform {

using Ticks = std::int64_t;

constexpr Ticks dot_clock_hz = 25'175'000;
constexpr Ticks dots_per_line = 800;
constexpr Ticks never = INT64_MAX;

constexpr std::int64_t ticks_to_ms(Ticks t) {
    return t / (dot_clock_hz / 1000);
}
constexpr Ticks ms_to_ticks(std::int64_t ms) {
    return ms * (dot_clock_hz / 1000);
}
constexpr double ticks_to_seconds(Ticks t) {
    return double(t) / double(dot_clock_hz);
}

// Emulated time since the program started.
Ticks now();

// Number of vertical retraces that have ended since the program started.
std::int64_t frames_ended();

// One turn of a busy-wait: advance emulated time to the next hardware event.
void idle();

// What a host plugs into the clock.  Without a host the clock is purely
// virtual (as in the headless host and in unit tests).
class ClockHost {
  public:
    virtual ~ClockHost() = default;
    // Earliest emulated time after `t` at which the host has an event of its own
    // (scripted input, an audio period), or `never`.
    virtual Ticks next_event(Ticks t) = 0;
    // Time is about to move from `from` to `to`.  A windowed host sleeps until
    // the real clock gets there.  It may return a later time, a whole number of
    // frames after `to`, to drop frames when the show has fallen far behind.
    virtual Ticks advance(Ticks from, Ticks to) = 0;
    // A retrace has just ended: display memory and the DAC now hold frame
    // number `frame` (counted from 1).
    virtual void frame_ended(std::int64_t frame) = 0;
};

void set_clock_host(ClockHost* host);

// Back to time 0, no frames, no host: for tests that boot a fresh machine.
void reset_clock();

} // namespace platform
