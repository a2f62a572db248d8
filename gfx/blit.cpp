/*
 * Clips and copies rectangles between two areas of row-major pixel memory. area_of turns a bitmap
 * into an area, and copy cuts the rectangle against both areas before walking its rows.
 */
#include "gfx/blit.h"

#include <algorithm>
#include <cstring>

#include "gfx/bitmap.h"

namespace blit {

Area area_of(const Bitmap& b) {
    if (!b.pixels || b.width == 0) return {};
    // Only whole rows the buffer holds count: width 10, height 20 and pixel_count 150 give 15
    // rows.
    return {b.pixels.get(), b.width, std::min<std::uint32_t>(b.height, b.pixel_count / b.width)};
}

void copy(const Area& from, std::int64_t sx, std::int64_t sy, const Area& to, std::int64_t dx,
          std::int64_t dy, std::int64_t w, std::int64_t h, bool transparent) {
    if (!from.pixels || !to.pixels) return;
    // Cut off what lies left of or above either area, moving both origins alike.
    const std::int64_t skip_x = std::max<std::int64_t>({0, -sx, -dx});
    // For example, sx = -2, dx = 5 and w = 10 give skip_x 2, so sx becomes 0, dx 7 and w 8.
    const std::int64_t skip_y = std::max<std::int64_t>({0, -sy, -dy});
    sx += skip_x, dx += skip_x, w -= skip_x;
    sy += skip_y, dy += skip_y, h -= skip_y;
    w = std::min({w, from.width - sx, to.width - dx});
    h = std::min({h, from.height - sy, to.height - dy});
    if (w <= 0 || h <= 0) return;

    const std::uint8_t* src = from.pixels + sy * from.width + sx;
    std::uint8_t* dst = to.pixels + dy * to.width + dx;
    const std::size_t row = std::size_t(w);
    for (std::int64_t r = 0; r < h; ++r, src += from.width, dst += to.width) {
        if (!transparent) {
            // memmove lets source and destination rows overlap, as when a bitmap copies from
            // itself.
            std::memmove(dst, src, row);
            continue;
        }
        for (std::size_t i = 0; i < row; ++i)
            if (src[i] != 0) dst[i] = src[i];
    }
}

} // namespace blit
