#include "platform/services/picture_changes.h"

#include <cstring>

#include "platform/machine/vga.h"

namespace platform {

namespace {
constexpr std::size_t linear_frame_bytes = std::size_t(linear256_width) * linear256_height;
static_assert(linear_frame_bytes % 8 == 0);

// memcmp, eight bytes a step: the web build's C library compares byte by
// byte, and this runs at every frame while the show waits.
bool same_frame(const std::uint8_t* a, const std::uint8_t* b) {
    for (std::size_t i = 0; i < linear_frame_bytes; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) return false;
    }
    return true;
}
} // namespace

PictureChanges::PictureChanges() : seen_linear_(linear_frame_bytes, 0) {}

bool PictureChanges::changed() {
    bool changed = forced_ || picture_changes() != seen_changes_;
    if (bios_current_mode() == mode_linear256 &&
        !same_frame(seen_linear_.data(), display_memory())) {
        std::memcpy(seen_linear_.data(), display_memory(), linear_frame_bytes);
        changed = true;
    }
    seen_changes_ = picture_changes();
    forced_ = false;
    return changed;
}

} // namespace platform
