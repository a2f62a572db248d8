/*
 * Puts the VGA display behind the Surface interface. Every copy goes through blit::copy, with the
 * screen seen as an area cut to the display window and the bitmap cut by area_of. Retrace is
 * polled on the input status port.
 */
#include "gfx/screen.h"

#include <algorithm>

#include "gfx/bitmap.h"
#include "gfx/blit.h"
#include "platform/machine/clock.h"
#include "platform/machine/vga.h"

namespace {

bool in_retrace() {
    return platform::port_in(platform::vga_port::input_status_1) & platform::input_status_retrace;
}

// Display memory is one 64 KiB window: rows past it do not exist.
blit::Area screen_area(const Surface& s) {
    if (!s.base || s.width == 0) return {};
    // With 320 columns the window holds 65536 / 320 = 204 rows, more than 200, so the whole screen
    // fits.
    const std::int64_t rows =
        std::min<std::int64_t>(s.height, platform::display_window_size / s.width);
    return {s.base, s.width, rows};
}

} // namespace

Screen::Screen(std::uint16_t width, std::uint16_t height) : Surface(width, height, Indexed8) {
    base = platform::display_memory();
    // The mode set does not depend on width and height.
    platform::bios_set_mode(platform::mode_linear256);
}

Screen::~Screen() {
    platform::bios_set_mode(platform::mode_text);
}

void Screen::draw(const Bitmap& bitmap, std::uint16_t x, std::uint16_t y) {
    if (bitmap.kind != Indexed8) return;
    blit::copy(blit::area_of(bitmap), 0, 0, screen_area(*this), x, y, bitmap.width, bitmap.height,
               false);
}

void Screen::grab(Bitmap& bitmap, std::uint16_t x, std::uint16_t y) {
    if (bitmap.kind != Indexed8) return;
    // grab copies a bitmap-sized block from (x, y) on the screen into the bitmap's top-left
    // corner.
    blit::copy(screen_area(*this), x, y, blit::area_of(bitmap), 0, 0, bitmap.width, bitmap.height,
               false);
}

void Screen::draw_transparent(const Bitmap& bitmap, std::uint16_t x, std::uint16_t y) {
    if (bitmap.kind != Indexed8) return;
    blit::copy(blit::area_of(bitmap), 0, 0, screen_area(*this), x, y, bitmap.width, bitmap.height,
               true);
}

void Screen::wait_retrace() {
    // It waits for a retrace to start, then for it to end, so it returns at an end even when
    // called during a retrace.
    while (!in_retrace())
        platform::idle();
    while (in_retrace())
        platform::idle();
}
