/*
 * Keeps a software cursor on the presentation's screen. show_cursor copies the screen pixels at
 * the mouse position into cursor_background and then draws cursor_image over them transparently;
 * hide_cursor copies the saved pixels back at the position stored in CursorState. The cursor_shown
 * flag makes both calls do nothing when repeated, so each restore matches exactly one save. Other
 * drawing goes through draw_under_cursor, which hides the cursor only when its image overlaps the
 * cursor.
 */
#include "ui/cursor.h"

#include "gfx/bitmap.h"
#include "gfx/screen.h"
#include "ui/mouse.h"
#include "ui/presentation.h"

void show_cursor() {
    Presentation& p = presentation();
    CursorState& c = p.cursor;
    if (c.cursor_shown) return;
    const std::uint16_t x = p.mouse->x;
    const std::uint16_t y = p.mouse->y;
    // The grab must come before the draw, or the saved background would hold the cursor itself.
    p.cursor_background->grab_from(*p.screen, x, y);
    p.cursor_image->draw_transparent_on(*p.screen, x, y);
    c.cursor_x = x;
    c.cursor_y = y;
    c.cursor_shown = true;
}

void hide_cursor() {
    Presentation& p = presentation();
    CursorState& c = p.cursor;
    if (!c.cursor_shown) return;
    // Restores at the stored position, not the current mouse position, because the mouse may have
    // moved since the cursor was drawn.
    p.cursor_background->draw_on(*p.screen, std::uint16_t(c.cursor_x), std::uint16_t(c.cursor_y));
    c.cursor_shown = false;
}

void redraw_cursor() {
    hide_cursor();
    show_cursor();
}

void track_cursor() {
    Presentation& p = presentation();
    p.mouse->poll();
    if (!p.mouse->moved) return;
    // Redrawn in the retrace, so the cursor never tears and moves at most
    // once a frame.
    p.screen->wait_retrace();
    redraw_cursor();
}

namespace {
std::int64_t distance(std::int64_t a, std::int64_t b) {
    return a > b ? a - b : b - a;
}
} // namespace

bool rects_overlap(std::int32_t x1, std::int32_t y1, std::int32_t w1, std::int32_t h1,
                   std::int32_t x2, std::int32_t y2, std::int32_t w2, std::int32_t h2) {
    // Wide arithmetic: the sums cannot overflow whatever the arguments.
    const std::int64_t cx1 = std::int64_t(x1) + w1 / 2;
    const std::int64_t cx2 = std::int64_t(x2) + w2 / 2;
    // Example: x1=0, w1=10 gives cx1=5; x2=10, w2=10 gives cx2=15; the distance 10 is not below
    // 5+5, so two rectangles that only share an edge do not overlap.
    if (distance(cx1, cx2) >= std::int64_t(w1 / 2) + w2 / 2) return false;
    const std::int64_t cy1 = std::int64_t(y1) + h1 / 2;
    const std::int64_t cy2 = std::int64_t(y2) + h2 / 2;
    if (distance(cy1, cy2) >= std::int64_t(h1 / 2) + h2 / 2) return false;
    return true;
}

void draw_under_cursor(Surface& surface, const Bitmap& image, std::int32_t x, std::int32_t y) {
    Presentation& p = presentation();
    // Against where the cursor was last drawn, up or not.
    const bool overlap = rects_overlap(p.cursor.cursor_x, p.cursor.cursor_y, p.cursor_image->width,
                                       p.cursor_image->height, x, y, image.width, image.height);
    if (overlap) hide_cursor();
    image.draw_on(surface, std::uint16_t(x), std::uint16_t(y));
    if (overlap) show_cursor();
}
