// One line of the menu: a band of rows across the whole screen that shows its
// highlight while it is the current region and opens its text when clicked.
#pragma once

#include <cstdint>

#include "ui/region.h"

class Bitmap;
class Surface;

class MenuEntry final : public Region {
  public:
    // The rectangle runs from (0, y0) to (width of surface, y1).  Nothing is drawn.
    MenuEntry(std::int32_t y0, std::int32_t y1, const char* entry_name, Bitmap* highlight,
              Bitmap* background, std::int32_t x, std::int32_t y, Surface* surface,
              RegionList* owner);
    ~MenuEntry() = default;

    void enter() override; // draws the highlight
    void leave() override; // draws the background over it
    // Shows the entry's text until a right click, then makes the list enter
    // the region under the mouse afresh: the menu picture came back bare.
    void click() override;

    Surface* surface;       // not owned: the screen
    const char* entry_name; // not owned: the archive text entry
    Bitmap* highlight;      // not owned
    Bitmap* background;     // not owned: the menu picture under the highlight
    std::int32_t x;
    std::int32_t y;
};
