// Ctrl+C and SIGTERM: the hosts end the show cleanly at their next turn of
// idle() (sound stopped, files finished, terminal usable), exit status 130.
#pragma once

namespace platform {

// Installs the handlers (no restart of interrupted reads, so a terminal
// dialogue returns).  A second signal before the show ends stops at once.
void install_interrupt_handlers();
bool interrupt_requested();

} // namespace platform
