#include "platform/machine/clock.h"

#include "platform/machine/process.h"
#include "platform/machine/vga.h"
#include "platform/services/interrupt_signal.h"
#include "platform/sinks/frame_sink.h"
#include "platform/sound/sound_kit.h"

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

Ticks ShowHost::next_event(Ticks) {
    return never;
}

Ticks ShowHost::advance(Ticks from, Ticks to) {
    notice_interrupt();
    return pass_time(from, to);
}

void ShowHost::frame_ended(std::int64_t frame) {
    sound_advance(now());
    emit_frame(frame);
    show_frame(frame);
}

void ShowHost::show_frame(std::int64_t) {}

Ticks catch_up(Ticks to, Ticks behind) {
    // Behind by more than this many frames, the host stops racing.
    constexpr Ticks frames_behind_before_dropping = 3;
    const Ticks frame = retrace_timing().frame;
    if (behind > frames_behind_before_dropping * frame) return to + (behind / frame) * frame;
    return to;
}

void ShowHost::notice_interrupt() {
    if (interrupt_requested()) program_exit(130);
}

} // namespace platform
