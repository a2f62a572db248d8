// The headless host: no window and no real clock.  Emulated time starts at 0
// and jumps straight to the next event, so a show runs as fast as the
// processor allows and the same inputs give the same frames, bit for bit.
#pragma once

#include <string>

#include "platform/hosts/show_host.h"
#include "platform/machine/input_source.h"

namespace platform {

struct HostKind;

class HeadlessHost : public ShowHost {
  public:
    // --headless: sound rendered in virtual time (into --audio-out's WAV file
    // when given), input from --script or the built-in tour, --max-time.
    static const HostKind kind;

    // `input` may be null (no input at all).  Reaching `max_time` ends the
    // program with one message on standard error and status 3.
    HeadlessHost(InputSource* input, Ticks max_time, std::string program);

    // Delivers what is due at time 0, before the show starts.
    void start() override;

    Ticks next_event(Ticks t) override;

  protected:
    Ticks pass_time(Ticks from, Ticks to) override;

  private:
    void deliver(Ticks t);

    InputSource* input_;
    Ticks max_time_;
    std::string program_;
};

} // namespace platform
