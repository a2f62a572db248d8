// The BIOS keyboard service (interrupt 16h) over the host's keys.  Host keys
// of the window (full screen, screenshot) never enter this buffer.
#pragma once

#include <cstdint>

namespace platform {

// Interrupt 16h, AH = 01h: is a key waiting in the buffer?
bool bios_key_waiting();

// Interrupt 16h, AH = 00h: takes the next key (character code in the low
// byte); waits, calling idle(), while the buffer is empty and a key can come.
// Returns 0 at once when no key can ever come.
std::uint16_t bios_read_key();

// Waits for one key press, as getch() did after a diagnostic.  Returns at once
// where no key can come (headless without a scripted key to come, or a host
// that has no keyboard at all).
void wait_key_press();

// Host side.
void keyboard_push(std::uint16_t key);
// Whether a key can still arrive (a window is open, or a script has keys left).
void keyboard_set_source(bool keys_can_arrive);
void keyboard_reset();

} // namespace platform
