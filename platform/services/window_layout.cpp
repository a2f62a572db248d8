/*
 * Fits the emulated picture into the host's view as the largest centred 4:3 rectangle and maps
 * view points back to pixels of the current mode. Products are taken in 64 bits so that large
 * views cannot overflow.
 */
#include "platform/services/window_layout.h"

#include <algorithm>
#include <cstdint>

#include "platform/machine/vga.h"

namespace platform {

ViewRect fit_four_by_three(int window_w, int window_h) {
    ViewRect r;
    if (window_w <= 0 || window_h <= 0) return r;
    // Comparing w*3 with h*4 avoids division. For 1920x1080, 5760 >= 4320, so the height limits:
    // 1440x1080 at x = 240.
    if (std::int64_t(window_w) * 3 >= std::int64_t(window_h) * 4) {
        r.h = window_h;
        r.w = int(std::int64_t(window_h) * 4 / 3);
    } else {
        r.w = window_w;
        r.h = int(std::int64_t(window_w) * 3 / 4);
    }
    r.x = (window_w - r.w) / 2;
    r.y = (window_h - r.h) / 2;
    return r;
}

bool inside(const ViewRect& r, int wx, int wy) {
    return wx >= r.x && wx < r.x + r.w && wy >= r.y && wy < r.y + r.h;
}

void window_to_pixel(const ViewRect& r, int wx, int wy, int width, int height, int& x, int& y) {
    if (r.w <= 0 || r.h <= 0) {
        x = y = 0;
        return;
    }
    // Floor division, so points left of or above the picture clamp to 0.
    auto scaled = [](std::int64_t offset, int size, int span) {
        std::int64_t v = offset * size;
        // For offset -1 with a size of 320 and a span of 1280, v = -320 gives -1 rather than 0.
        return v >= 0 ? v / span : -((-v + span - 1) / span);
    };
    // A point on or past the right or bottom edge scales to width or more and is clamped to the
    // last pixel.
    x = int(std::clamp<std::int64_t>(scaled(wx - r.x, width, r.w), 0, width - 1));
    y = int(std::clamp<std::int64_t>(scaled(wy - r.y, height, r.h), 0, height - 1));
}

void window_to_mode_pixel(const ViewRect& r, int wx, int wy, int& x, int& y) {
    // The size of the pointer's world in text mode, as a DOS mouse driver has it.
    constexpr int text_mode_width = 640;
    constexpr int text_mode_height = 200;
    int width = screen_width(), height = screen_height();
    if (width == 0) {
        width = text_mode_width;
        height = text_mode_height;
    }
    window_to_pixel(r, wx, wy, width, height, x, y);
}

} // namespace platform
