/*
 * Keeps a queue of at most 15 keys that the host fills with keyboard_push and bios_read_key
 * empties, advancing emulated time with idle() while the queue is empty. Reads wait only after
 * keyboard_set_source(true); keyboard_reset closes the source again.
 */
#include "platform/machine/keyboard.h"

#include <deque>

#include "platform/machine/clock.h"

namespace platform {

namespace {
std::deque<std::uint16_t> key_buffer;
bool source_open = false;
} // namespace

bool bios_key_waiting() {
    return !key_buffer.empty();
}

std::uint16_t bios_read_key() {
    while (key_buffer.empty()) {
        // With nothing queued and no source open, idle() could never bring a key, so this returns
        // 0 instead of looping forever.
        if (!source_open) return 0;
        idle();
    }
    const std::uint16_t key = key_buffer.front();
    key_buffer.pop_front();
    return key;
}

void wait_key_press() {
    if (!source_open && key_buffer.empty()) return;
    bios_read_key();
}

void keyboard_push(std::uint16_t key) {
    // A BIOS buffer holds 15 keys; further keys are dropped (the PC beeped).
    if (key_buffer.size() < 15) key_buffer.push_back(key);
}

void keyboard_set_source(bool keys_can_arrive) {
    source_open = keys_can_arrive;
}

void keyboard_reset() {
    key_buffer.clear();
    source_open = false;
}

} // namespace platform
