// The host contract: what every host of the show is (a ClockHost with the
// duties all hosts share), and the timing rules of the hosts whose time
// follows a real clock.  The clock itself (platform/machine/clock.h) knows
// only its ClockHost.
#pragma once

#include <cstdint>

#include "platform/machine/clock.h"

namespace platform {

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

} // namespace platform
