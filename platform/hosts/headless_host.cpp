/*
 * Runs the show with no window, on a clock that moves only when the scheduler asks. open_headless,
 * reached through HeadlessHost::kind, configures headless sound and converts --max-time to ticks
 * before building the host. Each time that passes goes through pass_time: past the limit it ends
 * the program with status 3, otherwise it delivers the input due by then. deliver also tells the
 * keyboard whether keys can still arrive.
 */
#include "platform/hosts/headless_host.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/hosts/host.h"
#include "platform/hosts/host_options.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/process.h"
#include "platform/sound/sound_kit.h"

namespace platform {

namespace {

std::unique_ptr<ShowHost> open_headless(const HostStart& start, int& status, std::string& error) {
    const HostOptions& o = start.options;
    if (!sound_configure(SoundHostMode::headless,
                         o.audio_out.empty() ? nullptr : o.audio_out.c_str())) {
        status = 2;
        error = "--audio-out: cannot create " + o.audio_out;
        return nullptr;
    }
    // Seconds times dot_clock_hz, rounded to the nearest tick; 0.5 s becomes half of dot_clock_hz.
    const Ticks max_time = Ticks(std::llround(o.max_time_s * double(dot_clock_hz)));
    return std::make_unique<HeadlessHost>(start.input, max_time, start.program);
}

} // namespace

const HostKind HeadlessHost::kind{{.scripted_input = true, .wav = true, .recording = true},
                                  &open_headless};

HeadlessHost::HeadlessHost(InputSource* input, Ticks max_time, std::string program)
    : input_(input), max_time_(max_time), program_(std::move(program)) {}

void HeadlessHost::deliver(Ticks t) {
    // With no input source, the keyboard is told that no keys will come.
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

Ticks HeadlessHost::pass_time(Ticks, Ticks to) {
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

} // namespace platform
