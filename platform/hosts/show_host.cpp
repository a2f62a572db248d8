/*
 * Fixes the order every host follows: advance() checks for an interrupt before the host's
 * pass_time, and frame_ended() brings the sound up to now, then feeds the frame sinks, then calls
 * the host's own show_frame.
 */
#include "platform/hosts/show_host.h"

#include "platform/machine/process.h"
#include "platform/machine/vga.h"
#include "platform/services/interrupt_signal.h"
#include "platform/sinks/frame_sink.h"
#include "platform/sound/sound_kit.h"

namespace platform {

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
    // Example: with a frame of F ticks, 5F+2 behind lands at to + 5F, while exactly 3F behind
    // stays at to.
    if (behind > frames_behind_before_dropping * frame) return to + (behind / frame) * frame;
    return to;
}

void ShowHost::notice_interrupt() {
    if (interrupt_requested()) program_exit(130);
}

} // namespace platform
