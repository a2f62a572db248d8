// The VGA display in mode 13h as a Surface: 320 x 200, one byte a pixel, at the
// start of display memory.  Constructing it switches the display into that
// mode, destroying it returns to 80 x 25 text.
#pragma once

#include <cstdint>

#include "gfx/surface.h"

class Screen : public Surface {
  public:
    Screen(std::uint16_t width, std::uint16_t height);
    ~Screen() override;

    // Each tests the bitmap's kind first and does nothing unless Indexed8.
    // Whatever would fall outside the screen (or the 64 KiB display window)
    // is left out.
    void draw(const Bitmap& bitmap, std::uint16_t x, std::uint16_t y) override;
    void grab(Bitmap& bitmap, std::uint16_t x, std::uint16_t y) override;
    void draw_transparent(const Bitmap& bitmap, std::uint16_t x, std::uint16_t y) override;
    // Returns at the end of the retrace in progress, or of the next one if
    // none is.  Works in every mode.
    void wait_retrace() override;
};
