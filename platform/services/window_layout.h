// Where the picture sits in the window: the largest 4:3 rectangle, centred
// (320x200 and 640x480 both fill a 4:3 frame, as on a monitor), and which
// emulated pixel a window point falls on.
#pragma once

namespace platform {

struct ViewRect {
    int x = 0, y = 0, w = 0, h = 0;
};

ViewRect fit_four_by_three(int window_w, int window_h);

bool inside(const ViewRect& r, int wx, int wy);

// Window point to the pixel of a width x height mode, clamped to the picture.
void window_to_pixel(const ViewRect& r, int wx, int wy, int width, int height, int& x, int& y);

// The same in the current video mode: its own pixels, or in text mode the
// 640x200 world a DOS mouse driver has there.
void window_to_mode_pixel(const ViewRect& r, int wx, int wy, int& x, int& y);

} // namespace platform
