// Input that arrives on the emulated clock rather than from a person: a
// script of mouse and key events, or the built-in tour.  The headless host
// asks its source for the next event time so that idle() stops there, and
// lets it deliver what is due through the mouse driver's and the keyboard's
// host side (mouse_host_move, mouse_host_buttons, keyboard_push).
#pragma once

#include "platform/machine/clock.h"

namespace platform {

class InputSource {
  public:
    virtual ~InputSource() = default;
    // Earliest emulated time strictly after `t` at which the source has
    // something to deliver, or `never`.
    virtual Ticks next_event(Ticks t) = 0;
    // Emulated time has reached `t`: deliver every event due at or before it.
    virtual void deliver(Ticks t) = 0;
    // Whether a key can still arrive from this source.
    virtual bool keys_can_arrive() const = 0;
};

} // namespace platform
