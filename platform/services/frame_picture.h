// The picture an interactive host puts on its screen (a window's texture, a
// page's canvas): the monitor's picture in the current mode as 32-bit
// colours in the host's layout, made again at a frame's end only when it
// has changed, so that a host whose show stands still does no work.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/services/frame_convert.h"
#include "platform/services/picture_changes.h"

namespace platform {

class FramePicture {
  public:
    explicit FramePicture(PixelLayout layout) : layout_(layout) {}

    // At a frame's end: true when the monitor's picture differs from the
    // one made last (or after force()), and then it is made anew.
    bool update();
    // Makes it as the monitor shows it now, changed or not.
    void make();
    // The next update() makes it whatever the VGA did: the host's own
    // surface was lost or resized.
    void force() { changes_.force(); }

    // 0 x 0 in text mode: nothing graphical to show.
    int width() const { return width_; }
    int height() const { return height_; }
    // width() x height() pixels, row by row.
    const std::uint32_t* pixels() const { return pixels_.data(); }

  private:
    PixelLayout layout_;
    PictureChanges changes_;
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> indices_;
    std::vector<std::uint32_t> pixels_;
    std::uint32_t lookup_[256] = {};
};

} // namespace platform
