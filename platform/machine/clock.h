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

// When a host that sleeps wakes for an event at `to`, the next event being
// at `next`: two events at most `merge` apart (the start and the end of a
// retrace pulse, 95 us) cost one wake-up, at the later one, and the earlier
// is delivered that late.  Never before its time; and with `merge` shorter
// than the gap from a retrace end to the next pulse, never in a later frame
// than its own.
constexpr Ticks wake_merge_ticks = ms_to_ticks(1);
constexpr Ticks wake_time(Ticks to, Ticks next, Ticks merge = wake_merge_ticks) {
    return next > to && next - to <= merge ? next : to;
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

// A host of the show: the ClockHost contract with the duties every host has,
// written once.  At every turn of idle() an interrupt (Ctrl+C, SIGTERM) ends
// the show cleanly with status 130; at every retrace end the sound is brought
// up to now (a recording keeps up even when the show does not poll) and the
// frame goes to the frame sinks (captures, recordings).  A host adds its own
// part of each: how it lets time pass, and how it shows a frame.
class ShowHost : public ClockHost {
  public:
    // Called once everything the show needs is there, at emulated time 0,
    // just before the show starts.
    virtual void start() = 0;

    Ticks next_event(Ticks t) override; // none of its own unless it says so
    Ticks advance(Ticks from, Ticks to) final;
    void frame_ended(std::int64_t frame) final;

  protected:
    // The host's part of advance(), after the interrupt check: what
    // ClockHost::advance promises.
    virtual Ticks pass_time(Ticks from, Ticks to) = 0;
    // The host's part of frame_ended(), after the sound and the sinks: a
    // window shows the frame.
    virtual void show_frame(std::int64_t frame);
    // For a host that waits in a loop of its own: ends the show (status 130)
    // when an interrupt has come.
    static void notice_interrupt();
};

// For a host whose time follows a real clock, which has run `behind` ticks
// past `to`: where time lands.  A few frames behind, at `to` (the show races
// to catch up); further (a stalled process, a hidden tab), a whole number of
// frames later, the frames between dropped.
Ticks catch_up(Ticks to, Ticks behind);

void set_clock_host(ClockHost* host);

// Back to time 0, no frames, no host: for tests that boot a fresh machine.
void reset_clock();

} // namespace platform
