// Mouse input (and checks) at given emulated times, fed through the mouse driver's host
// side as the headless host does it.  Each event is applied when the clock
// reaches its time, so a loop that polls the driver sees it exactly then.
// Past the deadline the right button is toggled on every step, which ends
// every running event loop, and the run counts as timed out.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/machine/clock.h"
#include "platform/machine/mouse_driver.h"
#include "platform/machine/vga.h"

class ScriptedInput : public platform::ClockHost {
  public:
    explicit ScriptedInput(std::int64_t deadline_ms = 60'000)
        : deadline(platform::ms_to_ticks(deadline_ms)) {
        platform::reset_clock();
        platform::reset_vga();
        platform::mouse_reset();
        platform::set_clock_host(this);
    }
    ~ScriptedInput() override { platform::set_clock_host(nullptr); }

    // Events are added in time order.
    ScriptedInput& move(std::int64_t ms, int x, int y) {
        events.push_back({platform::ms_to_ticks(ms), true, x, y, 0, {}});
        return *this;
    }
    ScriptedInput& buttons(std::int64_t ms, std::uint8_t b) {
        events.push_back({platform::ms_to_ticks(ms), false, 0, 0, b, {}});
        return *this;
    }
    // Press at ms, release 40 ms later, as the script format's click.
    ScriptedInput& click(std::int64_t ms, std::uint8_t b) {
        return buttons(ms, b).buttons(ms + 40, 0);
    }
    // Runs `check` when the clock reaches ms, inside whatever busy-wait is
    // running then (a mouse poll while an event loop spins).
    ScriptedInput& at(std::int64_t ms, std::function<void()> check) {
        events.push_back({platform::ms_to_ticks(ms), false, 0, 0, 0, std::move(check)});
        return *this;
    }
    // Called at the end of every retrace, before the show goes on.
    std::function<void(std::int64_t frame)> on_frame;

    platform::Ticks next_event(platform::Ticks t) override {
        for (std::size_t i = next; i < events.size(); ++i)
            if (events[i].at > t) return events[i].at;
        return deadline > t ? deadline : t + platform::ms_to_ticks(1);
    }
    platform::Ticks advance(platform::Ticks, platform::Ticks to) override {
        while (next < events.size() && events[next].at <= to) {
            const Event& e = events[next++];
            if (e.check)
                e.check();
            else if (e.is_move)
                platform::mouse_host_move(e.x, e.y);
            else
                platform::mouse_host_buttons(e.buttons);
        }
        if (to >= deadline) {
            timed_out = true;
            toggle ^= 2;
            platform::mouse_host_buttons(toggle);
        }
        return to;
    }
    void frame_ended(std::int64_t frame) override {
        if (on_frame) on_frame(frame);
    }

    bool timed_out = false;

  private:
    struct Event {
        platform::Ticks at;
        bool is_move;
        int x, y;
        std::uint8_t buttons;
        std::function<void()> check;
    };
    std::vector<Event> events;
    std::size_t next = 0;
    platform::Ticks deadline;
    std::uint8_t toggle = 0;
};
