/*
 * Checks a loaded sprite set before the show uses it. Each index below needed_sprites must hold a
 * sprite, and then the cursor sprite must be smaller than the screen in both width and height. The
 * first failure writes one line into `why` and returns false.
 */
#include "app/button_sprites.h"

#include <cstdio>

#include "gfx/bitmap.h"
#include "gfx/sprite_set.h"
#include "show/show_content.h"

bool check_button_sprites(const SpriteSet& sprites, char* why, std::uint32_t why_size) {
    static const char* const roles[needed_sprites] = {
        "menu highlight 1", "menu highlight 2",    "menu highlight 3", "menu highlight 4",
        "menu highlight 5", "menu highlight 6",    "up arrow",         "up arrow, hovered",
        "down arrow",       "down arrow, hovered", "mouse cursor",
    };
    // Indices are checked from 0 upward, so only the lowest missing sprite is reported. The cursor
    // is dereferenced only after this loop has passed.
    for (int i = 0; i < needed_sprites; ++i)
        if (sprites.get(i) == nullptr) {
            std::snprintf(why, why_size, "sprite %d (%s) is missing; sprites 0 to %d are needed", i,
                          roles[i], needed_sprites - 1);
            return false;
        }
    // The mouse range is the screen less the cursor: it must leave room.
    const Bitmap& cursor = *sprites.get(cursor_sprite);
    // An equal size fails too. set_up_graphics gives the mouse a range of screen less cursor, so a
    // 16x16 cursor on 320x200 leaves 304x184, and a full-width cursor would leave 0.
    if (cursor.width >= show_screen::width || cursor.height >= show_screen::height) {
        std::snprintf(why, why_size,
                      "sprite %d (mouse cursor) is %ux%u; it must be smaller than %ux%u",
                      cursor_sprite, unsigned(cursor.width), unsigned(cursor.height),
                      unsigned(show_screen::width), unsigned(show_screen::height));
        return false;
    }
    return true;
}
