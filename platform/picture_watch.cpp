/*
 * Decides whether the emulated picture differs from the last one seen. It compares the VGA change
 * counter and, in mode 13h, a full copy of the linear frame, because stores through
 * display_memory() bypass that counter. Each call records what it saw and clears forced_, so a
 * second call with nothing new in between returns false.
 */
#include "platform/picture_watch.h"

#include <cstring>

#include "platform/vga.h"

namespace platform {

namespace {
constexpr std::size_t linear_frame_bytes = std::size_t(linear256_width) * linear256_height;
}

PictureWatch::PictureWatch() : seen_linear_(linear_frame_bytes, 0) {}

bool PictureWatch::changed() {
    bool changed = forced_ || picture_changes() != seen_changes_;
    if (bios_current_mode() == mode_linear256 &&
        std::memcmp(seen_linear_.data(), display_memory(), linear_frame_bytes) != 0) {
        std::memcpy(seen_linear_.data(), display_memory(), linear_frame_bytes);
        changed = true;
    }
    seen_changes_ = picture_changes();
    forced_ = false;
    return changed;
}

} // namespace platform
