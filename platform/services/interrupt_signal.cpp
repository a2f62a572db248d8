/*
 * The handler only sets a flag that the hosts poll. Nothing clears the flag, so a second signal
 * while it is set exits the process at once.
 */
#include "platform/services/interrupt_signal.h"

#include <csignal>

#include <unistd.h>

namespace platform {

namespace {
volatile std::sig_atomic_t requested = 0;

void on_signal(int) {
    if (requested) _exit(130); // the first request was not noticed: stop now
    requested = 1;
}
} // namespace

void install_interrupt_handlers() {
    struct sigaction action {};
    action.sa_handler = &on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool interrupt_requested() {
    return requested != 0;
}

} // namespace platform
