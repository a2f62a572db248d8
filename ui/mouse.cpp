#include "ui/mouse.h"

#include <cstdio>

#include "platform/machine/mouse_driver.h"
#include "platform/machine/process.h"
#include "platform/machine/vga.h"

namespace {

namespace function = platform::mouse_function;

std::uint16_t int33(std::uint16_t number, std::uint16_t cx = 0, std::uint16_t dx = 0) {
    platform::MouseRegs regs;
    regs.ax = number;
    regs.cx = cx;
    regs.dx = dx;
    platform::mouse_int33(regs);
    return regs.ax;
}

// The driver's range ends at the limit itself; the show's positions stop one
// short of it so that the whole cursor sprite stays on the screen.  A limit of
// 0 leaves no position at all: 0 is kept rather than wrapping to 65535.
std::uint16_t clamp_to(std::uint16_t value, std::int32_t limit) {
    if (value < limit) return value;
    return limit > 0 ? std::uint16_t(limit - 1) : 0;
}

} // namespace

Mouse::Mouse(std::uint16_t range_x, std::uint16_t range_y) {
    moved = false;
    x = y = prev_x = prev_y = 0;
    buttons = prev_buttons = 0;

    if (int33(function::reset) != platform::mouse_installed) {
        platform::bios_set_mode(platform::mode_text);
        std::fputs("\n\nYou need a >MOUSE< to run this !!!\n\n", stderr);
        platform::program_exit(255);
    }

    limit_x = range_x;
    limit_y = range_y;
    driver_cursor_shown = false;
    // One mickey per pixel on both axes: positions come back in the units the
    // ranges are given in, screen pixels.
    int33(function::mickey_ratio, 8, 8);
    int33(function::horizontal_range, 0, range_x);
    int33(function::vertical_range, 0, range_y);
    int33(function::set_position, range_x / 2, range_y / 2);
}

void Mouse::poll() {
    platform::MouseRegs regs;
    regs.ax = function::position_and_buttons;
    platform::mouse_int33(regs);
    const std::uint8_t now_buttons = std::uint8_t(regs.bx & 0xFF);
    const std::uint16_t nx = clamp_to(regs.cx, limit_x);
    const std::uint16_t ny = clamp_to(regs.dx, limit_y);

    moved = nx != x || ny != y;
    if (moved) {
        prev_x = x;
        x = nx;
        prev_y = y;
        y = ny;
    }
    prev_buttons = buttons;
    buttons = now_buttons;
}

void Mouse::show_driver_cursor() {
    if (driver_cursor_shown) return;
    int33(function::show_cursor);
    driver_cursor_shown = true;
}

void Mouse::hide_driver_cursor() {
    if (!driver_cursor_shown) return;
    int33(function::hide_cursor);
    driver_cursor_shown = false;
}
