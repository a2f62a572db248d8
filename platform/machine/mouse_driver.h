// The DOS mouse driver (interrupt 33h) over the host's pointer.
//
// Functions: 00h reset and status (AX = FFFFh when installed), 01h/02h show
// and hide the driver's own cursor (never drawn here), 03h position and
// buttons (BX buttons, CX x, DX y), 04h set position, 07h/08h horizontal and
// vertical range, 0Fh mickey-to-pixel ratio.  Positions are in pixels of the
// current video mode and stay inside the ranges, as a DOS driver keeps them.
#pragma once

#include <cstdint>

namespace platform {

// Function numbers, passed in AX.
namespace mouse_function {
constexpr std::uint16_t reset = 0x00;
constexpr std::uint16_t show_cursor = 0x01;
constexpr std::uint16_t hide_cursor = 0x02;
constexpr std::uint16_t position_and_buttons = 0x03;
constexpr std::uint16_t set_position = 0x04;
constexpr std::uint16_t horizontal_range = 0x07;
constexpr std::uint16_t vertical_range = 0x08;
constexpr std::uint16_t mickey_ratio = 0x0F;
} // namespace mouse_function

// AX after a reset when a driver is installed.
constexpr std::uint16_t mouse_installed = 0xFFFF;

// The button bits of function 03h's BX, and of the host's mouse_host_buttons.
constexpr std::uint8_t mouse_left = 0x01;
constexpr std::uint8_t mouse_right = 0x02;

struct MouseRegs {
    std::uint16_t ax = 0;
    std::uint16_t bx = 0;
    std::uint16_t cx = 0;
    std::uint16_t dx = 0;
};

// Interrupt 33h.  Function 03h is what every mouse busy-wait polls, so it
// calls idle() once: the host may block briefly there while nothing changes.
void mouse_int33(MouseRegs& regs);

// Host side: the pointer in emulated pixels, the buttons (mouse_left and
// mouse_right), and whether a driver is installed at all (--no-mouse).
void mouse_host_move(int x, int y);
void mouse_host_buttons(std::uint8_t buttons);
void mouse_set_installed(bool installed);
void mouse_reset();

// How many times the show has read the mouse (function 03h) since the last
// reset: the built-in tour starts at the first read.
std::int64_t mouse_reads();

} // namespace platform
