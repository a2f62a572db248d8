// Whether the monitor's picture has changed since a host last showed it, so
// that a host puts a frame on the screen only when there is something new.
// The VGA counts what alters the picture through its registers and planes
// (picture_changes); mode 13h memory is written directly, past any counter,
// so a copy of it is compared.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

class PictureChanges {
  public:
    PictureChanges();
    // True when the picture differs from the one seen at the last call, and
    // at the first call after force().
    bool changed();
    // The next changed() is true whatever the VGA did: the host's own
    // surface was lost or resized.
    void force() { forced_ = true; }

  private:
    std::uint64_t seen_changes_ = 0;
    std::vector<std::uint8_t> seen_linear_;
    bool forced_ = true;
};

} // namespace platform
