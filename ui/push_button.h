// A button with a normal and a hover image and a saved background to erase
// itself with, reacting in a band of rows across the whole screen.  It starts
// disabled and invisible; enable and disable are the viewer's to call.
#pragma once

#include <cstdint>

#include "ui/region.h"

class Bitmap;
class Surface;

class PushButton final : public Region {
  public:
    using Action = void (*)(PushButton& button);

    // The rectangle runs from (0, y0) to (width of surface, y1).  Nothing is drawn.
    PushButton(std::int32_t y0, std::int32_t y1, Bitmap* hover_image, Bitmap* normal_image,
               Bitmap* background, std::int32_t x, std::int32_t y, Surface* surface, Action action,
               RegionList* owner);
    ~PushButton() = default;

    void enter() override; // enabled: shows the hover image
    void leave() override; // enabled: shows the normal image
    void click() override; // enabled: runs the action

    // Enabled and not hovered: the normal image is (re)drawn.
    void enable();
    // Hovered: the background erases the button.  Not hovered: nothing drawn.
    void disable();

    Surface* surface;     // not owned: the screen
    Bitmap* hover_image;  // not owned
    Bitmap* normal_image; // not owned
    Bitmap* background;   // not owned: the picture under the button
    std::int32_t x;
    std::int32_t y;
    bool enabled = false;
    bool hovered = false; // the hover image is on the screen
    Action action;
};
