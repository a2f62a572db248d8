/*
 * Emulates the interrupt 33h mouse driver over one process-wide Driver record. The host pushes
 * pointer moves and button states in through mouse_host_move and mouse_host_buttons, and
 * mouse_int33 answers the show's calls from that record. Every path that sets the position or a
 * range clamps the position back inside the current range, so function 03h reports coordinates
 * within it. mouse_reset restores the default record, including the read counter that function 00h
 * leaves alone.
 */
#include "platform/machine/mouse_driver.h"

#include <algorithm>

#include "platform/machine/clock.h"

namespace platform {

namespace {
struct Driver {
    bool installed = true;
    // Kept apart from x and y so that function 00h can put the driver position back on the host
    // pointer after the show has moved it with function 04h.
    int host_x = 0, host_y = 0; // where the host pointer is, in emulated pixels
    int x = 0, y = 0;           // the driver's position
    // The default range is 640 by 200; function 00h restores exactly these bounds.
    int min_x = 0, max_x = 639, min_y = 0, max_y = 199;
    std::uint8_t buttons = 0;
    bool driver_cursor = false;
    // Counts function 03h calls only; function 00h does not clear it, only mouse_reset does.
    std::int64_t reads = 0;
};

Driver& driver() {
    // A single function-local instance, shared by the interrupt handler and every host-side
    // setter.
    static Driver d;
    return d;
}

void clamp_position(Driver& d) {
    d.x = std::clamp(d.x, d.min_x, d.max_x);
    d.y = std::clamp(d.y, d.min_y, d.max_y);
}
} // namespace

void mouse_int33(MouseRegs& r) {
    Driver& d = driver();
    switch (r.ax) {
    case mouse_function::reset:
        // With no driver, AX = 0 reports its absence and no other state changes.
        if (!d.installed) {
            r.ax = 0;
            return;
        }
        d.min_x = 0;
        d.max_x = 639;
        d.min_y = 0;
        d.max_y = 199;
        d.driver_cursor = false;
        // The position snaps to the host pointer and is then clamped into the default range; a
        // host pointer at (700, 150) gives x = 639, y = 150.
        d.x = d.host_x;
        d.y = d.host_y;
        clamp_position(d);
        r.ax = mouse_installed;
        // BX reports two buttons, matching the two bits mouse_host_buttons keeps.
        r.bx = 2;
        return;
    case mouse_function::show_cursor:
        d.driver_cursor = true;
        return;
    case mouse_function::hide_cursor:
        d.driver_cursor = false;
        return;
    case mouse_function::position_and_buttons:
        ++d.reads;
        // The read is counted before idle() runs, so the count includes a read that blocks in
        // idle().
        idle();
        r.bx = d.buttons;
        // A negative position, possible once a range reaches below zero, comes back as its 16-bit
        // two's-complement word: -1 reads as FFFFh.
        r.cx = std::uint16_t(d.x);
        r.dx = std::uint16_t(d.y);
        return;
    case mouse_function::set_position:
        // CX and DX are read as signed 16-bit values, so FFFFh becomes -1 and is then clamped to
        // the minimum.
        d.x = std::int16_t(r.cx);
        d.y = std::int16_t(r.dx);
        clamp_position(d);
        return;
    case mouse_function::horizontal_range:
        // The order of CX and DX does not matter: CX = 100 with DX = 20 gives the range 20 to 100.
        d.min_x = std::min<int>(std::int16_t(r.cx), std::int16_t(r.dx));
        d.max_x = std::max<int>(std::int16_t(r.cx), std::int16_t(r.dx));
        clamp_position(d);
        return;
    case mouse_function::vertical_range:
        d.min_y = std::min<int>(std::int16_t(r.cx), std::int16_t(r.dx));
        d.max_y = std::max<int>(std::int16_t(r.cx), std::int16_t(r.dx));
        clamp_position(d);
        return;
    case mouse_function::mickey_ratio:
        return; // one mickey per pixel: positions come from an absolute pointer
    default:
        return;
    }
}

void mouse_host_move(int x, int y) {
    Driver& d = driver();
    d.host_x = x;
    d.host_y = y;
    // A host move overrides any position the show set, then is clamped to the show's current
    // range.
    d.x = x;
    d.y = y;
    clamp_position(d);
}

void mouse_host_buttons(std::uint8_t buttons) {
    // Bits other than left and right are dropped: 07h is stored as 03h.
    driver().buttons = buttons & (mouse_left | mouse_right);
}

void mouse_set_installed(bool installed) {
    driver().installed = installed;
}

std::int64_t mouse_reads() {
    return driver().reads;
}

void mouse_reset() {
    // Restores every field to its default, so the driver is installed again and the read count is
    // zero.
    driver() = Driver{};
}

} // namespace platform
