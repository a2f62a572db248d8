/*
 * Each state change draws one image through draw_under_cursor. A disabled button ignores enter,
 * leave and click, so its hovered flag stays as it was until it is enabled again.
 */
#include "ui/push_button.h"

#include "gfx/surface.h"
#include "ui/cursor.h"

// The rectangle's right edge comes from the surface width, so the surface must be valid before
// construction; top and bottom may come in either order, since Region sorts them.
PushButton::PushButton(std::int32_t top, std::int32_t bottom, Bitmap* hover, Bitmap* normal,
                       Bitmap* background_, std::int32_t x_, std::int32_t y_, Surface* surface_,
                       Action action_, RegionList* owner)
    : Region(0, top, surface_->width, bottom, owner), surface(surface_), hover_image(hover),
      normal_image(normal), background(background_), x(x_), y(y_), action(action_) {}

void PushButton::enter() {
    if (!enabled) return;
    hovered = true;
    draw_under_cursor(*surface, *hover_image, x, y);
}

void PushButton::leave() {
    if (!enabled) return;
    hovered = false;
    draw_under_cursor(*surface, *normal_image, x, y);
}

void PushButton::click() {
    if (enabled && action) action(*this);
}

void PushButton::enable() {
    enabled = true;
    // A hovered button keeps its hover image.
    if (!hovered) draw_under_cursor(*surface, *normal_image, x, y);
}

void PushButton::disable() {
    enabled = false;
    if (!hovered) return;
    hovered = false;
    // The background, not the normal image, goes over the hover image, so the button vanishes from
    // the screen rather than falling back to its normal look.
    draw_under_cursor(*surface, *background, x, y);
}
