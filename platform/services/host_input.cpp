/*
 * Forwards the host's pointer, buttons and keys to the emulated mouse driver and keyboard. It
 * keeps the last pointer position and view size so a mode change can map them again, and marks the
 * turn held whenever the buttons are set.
 */
#include "platform/services/host_input.h"

#include "platform/machine/keyboard.h"
#include "platform/machine/mouse_driver.h"
#include "platform/services/window_layout.h"

namespace platform {

bool HostInput::pointer(int x, int y, int area_w, int area_h) {
    x_ = x;
    y_ = y;
    area_w_ = area_w;
    area_h_ = area_h;
    // An empty view has no picture to map onto, so the driver's pointer is left where it was.
    if (area_w <= 0 || area_h <= 0) return false;
    const ViewRect r = fit_four_by_three(area_w, area_h);
    int px = 0, py = 0;
    window_to_mode_pixel(r, x, y, px, py);
    mouse_host_move(px, py);
    return inside(r, x, y);
}

void HostInput::remap() {
    pointer(x_, y_, area_w_, area_h_);
}

void HostInput::button(std::uint8_t bit, bool down) {
    buttons(down ? std::uint8_t(buttons_ | bit) : std::uint8_t(buttons_ & ~bit));
}

void HostInput::buttons(std::uint8_t down) {
    // Any bits other than left and right are dropped.
    buttons_ = std::uint8_t(down & (mouse_left | mouse_right));
    mouse_host_buttons(buttons_);
    held_ = true;
}

void HostInput::key(std::uint16_t code) {
    keyboard_push(code);
}

} // namespace platform
