// The row walk every image and surface copy shares, cut to what lies inside
// both the source and the destination.
#pragma once

#include <cstdint>

class Bitmap;

namespace blit {

// Pixel memory seen as rows of `width` bytes, each directly behind the last.
struct Area {
    std::uint8_t* pixels = nullptr; // none: an area with nothing in it
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// The rows a bitmap's buffer really holds, whatever its fields say.
Area area_of(const Bitmap& bitmap);

// Copies the w x h rectangle whose top-left pixel is (sx, sy) in `from` so
// that it lands with its top-left pixel at (dx, dy) in `to`.  Pixels that would
// come from or go to outside either area are left out; the rest keep their
// places.  Opaque rows go as one block each; transparent ones skip value 0.
void copy(const Area& from, std::int64_t sx, std::int64_t sy, const Area& to, std::int64_t dx,
          std::int64_t dy, std::int64_t w, std::int64_t h, bool transparent);

} // namespace blit
