// The built-in tour: input that shows the whole presentation without a
// person.  It starts when the show first reads the mouse (the menu is up),
// opens every menu entry in turn, turns every page of its text forwards and
// back with the arrows, closes the viewer with a right click, and finally
// ends the menu with a right click.  A show started at a page of a text
// (--start-at) is first read in that text's viewer: the tour turns its
// pages from there and goes on with the entries after it.
//
// It follows the show rather than a clock of its own: each step waits until
// the show has done what the previous one asked (the viewer is open, the
// page has turned, the menu reads the mouse again) and then acts after a
// fixed delay of show time.  So it fits any content, and a headless run with
// it is as deterministic as the show.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/machine/clock.h"
#include "platform/machine/input_source.h"

class Tour : public platform::InputSource {
  public:
    platform::Ticks next_event(platform::Ticks t) override;
    void deliver(platform::Ticks t) override;
    bool keys_can_arrive() const override { return false; }

    // Progress, for whoever wants to know how far it got.
    bool finished() const { return phase == Phase::done; }
    int entries_opened() const { return opened; }
    int page_turns() const { return turns; }

    // Delays of show time between what the show has done and the next step.
    static constexpr std::int64_t settle_ms = 300; // before acting on a new screen
    static constexpr std::int64_t move_ms = 100;   // from arriving to the move
    static constexpr std::int64_t press_ms = 300;  // from arriving to the press
    static constexpr std::int64_t hold_ms = 40;    // press to release
    // A step whose effect does not show in this long is taken again.
    static constexpr std::int64_t patience_ms = 10'000;
    // How often a waiting tour looks at the show again.
    static constexpr std::int64_t look_ms = 10;

  private:
    enum class Phase {
        waiting_for_menu, // the show has not read the mouse yet
        open_entry,       // move into entry `entry`'s band and click it
        waiting_viewer,   // until the viewer's event loop runs
        turn_pages,       // forwards to the last page, then back to the first
        waiting_page,     // until the clicked arrow has turned the page
        close_viewer,     // right click in the viewer
        waiting_menu,     // until the viewer is gone and the menu reads the mouse
        end_menu,         // right click in the menu
        done,
    };
    struct Event {
        platform::Ticks at;
        bool move;
        int x, y;
        std::uint8_t buttons;
    };

    // Moves the tour on as far as the show allows at time t.
    void plan(platform::Ticks t);
    void click_at(platform::Ticks t, int x, int y, std::uint8_t button);
    void wait_for(Phase next, platform::Ticks t);

    Phase phase = Phase::waiting_for_menu;
    std::deque<Event> queue;
    platform::Ticks since = 0; // when the current wait began
    int entry = 0;
    bool forwards = true;
    std::int32_t page_before = 0;
    std::int64_t reads_after_close = 0;
    int opened = 0;
    int turns = 0;
};
