// How the page's host lets emulated time pass (platform/hosts/web/web_host.cpp),
// as a pure function of the page's clock, so that it can be checked without
// a page.  The emulated clock follows the page's clock (performance.now, in
// milliseconds) from the page's start on:
//   - before the start (the start screen's click), time waits for it;
//   - a yield to the page is a timer task, a millisecond at the least and
//     four once timers nest: for less than a millisecond (a retrace pulse)
//     emulated time runs that little ahead instead, so the page wakes once
//     a frame while the show waits;
//   - otherwise it sleeps whole milliseconds, rounded up (the page's timers
//     do not fire early, so one sleep is usually enough), and looks again;
//   - when the page's clock is past the time wanted (a busy page, a hidden
//     tab), time lands where catch_up says: a few frames behind at once,
//     further a whole number of frames later, the frames between dropped;
//   - the clock is read once a wake: the latest reading serves again for
//     an event that it already shows due (the end of a retrace pulse after
//     its start), since the clock has only moved on since; a sleep or
//     dropped frames are decided on a fresh reading.
#pragma once

#include "platform/hosts/show_host.h"

namespace platform {

class PageClock {
  public:
    // The shortest yield to the page worth asking for.
    static constexpr double shortest_yield_ms = 1.0;

    struct Step {
        enum Kind { wait_for_start, sleep, land } kind;
        unsigned sleep_ms; // for `sleep`: then ask again
        Ticks landed;      // for `land`: where emulated time lands
        friend bool operator==(const Step&, const Step&) = default;
    };

    // What to do to let time pass to `to` when the page's clock reads
    // `now_ms`, which becomes the latest reading.
    Step step(Ticks to, double now_ms);
    // True when the latest reading already shows `to` due: time lands there
    // at once, with no new reading.
    bool due(Ticks to) const;
    // The page has started the show: emulated time `at` is page time `now_ms`.
    void start(Ticks at, double now_ms);
    bool started() const { return started_; }

  private:
    Step step_at(Ticks to, double now_ms) const;

    bool started_ = false;
    double origin_ms_ = 0; // the page's clock at emulated time 0
    double read_ms_ = 0;   // its latest reading
};

} // namespace platform
