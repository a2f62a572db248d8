#include "platform/machine/clock.h"

#include "platform/machine/vga.h"

namespace platform {

namespace {
Ticks current_time = 0;
std::int64_t frame_count = 0;
ClockHost* clock_host = nullptr;
} // namespace

Ticks now() {
    return current_time;
}

std::int64_t frames_ended() {
    return frame_count;
}

void set_clock_host(ClockHost* host) {
    clock_host = host;
}

void reset_clock() {
    current_time = 0;
    frame_count = 0;
    clock_host = nullptr;
}

void idle() {
    const Ticks from = current_time;
    Ticks to = next_retrace_edge(from);
    if (clock_host) {
        const Ticks host_event = clock_host->next_event(from);
        if (host_event > from && host_event < to) to = host_event;
    }
    Ticks landed = clock_host ? clock_host->advance(from, to) : to;
    if (landed < to) landed = to;

    // Count every retrace end in (from, landed].  A host that drops frames
    // lands a whole number of frames after `to`, at the same phase.
    const RetraceTiming timing = retrace_timing();
    const std::int64_t dropped = (landed - to) / timing.frame;
    current_time = landed;
    if (is_retrace_end(to)) {
        frame_count += 1 + dropped;
        if (clock_host) clock_host->frame_ended(frame_count);
    } else if (dropped > 0) {
        frame_count += dropped;
        if (clock_host) clock_host->frame_ended(frame_count);
    }
}

} // namespace platform
