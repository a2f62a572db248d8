// The pointer, read from the DOS mouse driver (interrupt 33h) by polling only:
// no event handler is installed and the driver's own cursor stays off, since
// the show draws its own.  One poll of history turns button states into
// press edges.
#pragma once

#include <cstdint>

#include "platform/machine/mouse_driver.h"

class Mouse {
  public:
    // Resets the driver and gives it the range 0..limit on both axes, with the
    // pointer in the middle.  Without a driver the program ends here: text
    // mode, a line on standard error, status 255.
    Mouse(std::uint16_t limit_x, std::uint16_t limit_y);

    // One driver call: position (kept below the limits) and buttons.
    void poll();

    // Press edges of the last poll; they never talk to the driver.
    bool left_clicked() const { return pressed(platform::mouse_left); }
    bool right_clicked() const { return pressed(platform::mouse_right); }

    // The driver's own cursor (functions 01h and 02h).  Nothing in the show
    // calls these: the pointer is the software cursor.
    void show_driver_cursor();
    void hide_driver_cursor();

    Mouse(const Mouse&) = delete;
    Mouse& operator=(const Mouse&) = delete;

    std::int32_t limit_x = 0; // positions run from 0 to limit_x - 1
    std::int32_t limit_y = 0;
    bool driver_cursor_shown = false;
    bool moved = false; // the last poll found a new position
    std::uint16_t prev_x = 0;
    std::uint16_t x = 0;
    std::uint16_t prev_y = 0;
    std::uint16_t y = 0;
    std::uint8_t prev_buttons = 0; // platform::mouse_left, mouse_right
    std::uint8_t buttons = 0;

  private:
    bool pressed(std::uint8_t button) const {
        return (buttons & button) && !(prev_buttons & button);
    }
};
