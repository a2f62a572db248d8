#include "platform/headless_host.h"

#include <cstdio>

#include "platform/frame_sink.h"
#include "platform/interrupt_signal.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/sound.h"

namespace platform {

HeadlessHost::HeadlessHost(InputSource* input, Ticks max_time, std::string program)
    : input_(input), max_time_(max_time), program_(std::move(program)) {}

void HeadlessHost::deliver(Ticks t) {
    if (!input_) {
        keyboard_set_source(false);
        return;
    }
    input_->deliver(t);
    keyboard_set_source(input_->keys_can_arrive());
}

void HeadlessHost::start() {
    deliver(0);
}

Ticks HeadlessHost::next_event(Ticks t) {
    return input_ ? input_->next_event(t) : never;
}

Ticks HeadlessHost::advance(Ticks, Ticks to) {
    if (interrupt_requested()) program_exit(130);
    if (to > max_time_) {
        std::fprintf(stderr, "%s: stopped after %.3f s of show time (--max-time)\n",
                     program_.c_str(), ticks_to_seconds(max_time_));
        program_exit(3);
    }
    // The show sees nothing between two idle() calls, so input due by `to`
    // is delivered now, as if it had arrived exactly then.
    deliver(to);
    return to;
}

void HeadlessHost::frame_ended(std::int64_t frame) {
    sound_advance(now());
    emit_frame(frame);
}

} // namespace platform
