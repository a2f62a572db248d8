/*
 * A menu line is a full-width band of rows in a region list. Entering it draws the highlight at
 * (x, y), and leaving it draws the background there, both through draw_under_cursor so the
 * software cursor survives. A click opens the named text, then clears the list's current region.
 */
#include "ui/menu_entry.h"

#include "gfx/surface.h"
#include "ui/cursor.h"
#include "ui/region_list.h"
#include "ui/text_viewer.h"

MenuEntry::MenuEntry(std::int32_t top, std::int32_t bottom, const char* name, Bitmap* highlight_,
                     Bitmap* background_, std::int32_t x_, std::int32_t y_, Surface* surface_,
                     RegionList* owner)
    : Region(0, top, surface_->width, bottom, owner), surface(surface_), entry_name(name),
      highlight(highlight_), background(background_), x(x_), y(y_) {}

void MenuEntry::enter() {
    draw_under_cursor(*surface, *highlight, x, y);
}

void MenuEntry::leave() {
    draw_under_cursor(*surface, *background, x, y);
}

void MenuEntry::click() {
    open_text_entry(entry_name);
    owner()->clear_current();
}
