/*
 * Rebuilds the host's picture only when PictureChanges reports a difference. make reads the mode's
 * size, scans out indices, then builds the lookup and converts.
 */
#include "platform/services/frame_picture.h"

#include <cstddef>

#include "platform/machine/vga.h"

namespace platform {

bool FramePicture::update() {
    if (!changes_.changed()) return false;
    make();
    return true;
}

void FramePicture::make() {
    width_ = screen_width();
    height_ = screen_height();
    const std::size_t count = std::size_t(width_) * std::size_t(height_);
    indices_.resize(count);
    pixels_.resize(count);
    // In text mode the buffers shrink to nothing and no scan is made.
    if (count == 0) return;
    scan_out(indices_.data());
    build_colour_lookup(dac_levels(), lookup_, layout_);
    convert_frame(indices_.data(), count, lookup_, pixels_.data());
}

} // namespace platform
