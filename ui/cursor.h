// The software cursor: sprite 10 of the button sprites, drawn by the show
// itself over whatever picture is on the screen, with the pixels under it kept
// aside and put back when it comes down.  Every drawing that may touch it goes
// through draw_under_cursor, which takes it down only when the image overlaps.
// Its state (up or down, where it was last drawn) is in the presentation
// context.
#pragma once

#include <cstdint>

class Bitmap;
class Surface;

// Puts the cursor up at the mouse position; nothing if it is up already.
void show_cursor();
// Takes it down, restoring the screen under it; nothing if it is down.
void hide_cursor();
// Down if up, then up at the mouse position.
void redraw_cursor();
// Polls the mouse; after a movement waits for a retrace and redraws the cursor.
void track_cursor();

// The show's own overlap test: centres compared with halved sizes, each
// halving dropping its remainder, so a rectangle of odd width (height) takes
// part without its last column (row).  Not the exact pixel intersection.
bool rects_overlap(std::int32_t x1, std::int32_t y1, std::int32_t w1, std::int32_t h1,
                   std::int32_t x2, std::int32_t y2, std::int32_t w2, std::int32_t h2);

// Draws the image opaquely at (x, y), taking the cursor down around the
// drawing only when the image overlaps where the cursor was last drawn.
void draw_under_cursor(Surface& surface, const Bitmap& image, std::int32_t x, std::int32_t y);
