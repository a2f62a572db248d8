// A person's pointer, buttons and keys as every interactive host hands them
// to the emulated machine (the mouse driver's and the keyboard's host side),
// whatever they came from: a window's events or a page's queue.
#pragma once

#include <cstdint>

namespace platform {

class HostInput {
  public:
    // A new turn of idle(): input flows again.
    void next_turn() { held_ = false; }
    // Whether the rest of this turn's input waits for the next: a button has
    // changed.  A quick click's press and release often arrive together,
    // and the show must poll between them to see the click at all.
    bool held() const { return held_; }

    // The pointer at (x, y) in a view of `area_w` x `area_h` pixels (a
    // window's, a page's area), on the pixel of the current mode under it
    // in the 4:3 picture (window_layout.h).  Returns whether it lies over
    // the picture.  Remembered for remap().
    bool pointer(int x, int y, int area_w, int area_h);
    // The mode has changed: the pointer remembered, on the new mode's pixel.
    void remap();
    // A button (mouse_left, mouse_right) went down or up; the rest of this
    // turn's input is held.
    void button(std::uint8_t bit, bool down);
    // The buttons down now, all at once; held as above.
    void buttons(std::uint8_t down);
    // A key with a code of the show's keyboard (key_table.h).
    void key(std::uint16_t code);

  private:
    bool held_ = false;
    std::uint8_t buttons_ = 0;
    int x_ = 0, y_ = 0, area_w_ = 0, area_h_ = 0;
};

} // namespace platform
