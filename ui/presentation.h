// The program-wide objects, reached by every part of the show through this one
// context.  The program entry creates the objects and fills the pointers in the
// order it makes them; nothing else creates one (the wipe table is made by
// build_wipe_table, which the entry calls).  The state of the software cursor
// and of the text viewer, one set each for the whole program, lives here too.
#pragma once

#include <cstdint>
#include <memory>

#include "gfx/bitmap.h"

class Font;
class IRESFILE;
class Mouse;
class Palette;
class PushButton;
class Screen;
class SpriteSet;
class TextDocument;
struct WipeTable;

struct CursorState {
    bool cursor_shown = false;
    // Top-left corner where the cursor was last drawn.
    std::int32_t cursor_x = 0;
    std::int32_t cursor_y = 0;
};

struct ViewerState {
    std::int32_t current_page = 0;
    std::int32_t last_page = 0; // the page count minus 1
    TextDocument* viewed_document = nullptr;
    // The arrows of the text being shown: made when it opens, gone when it closes.
    PushButton* up_button = nullptr;
    PushButton* down_button = nullptr;
    // The viewer picture under each arrow, made on the first opening and kept.
    std::unique_ptr<Bitmap> up_background;
    std::unique_ptr<Bitmap> down_background;
    bool backgrounds_pending = true;
};

struct Presentation {
    IRESFILE* archive = nullptr;
    Palette* menu_palette = nullptr;
    Bitmap* menu_picture = nullptr;
    Palette* viewer_palette = nullptr;
    Bitmap* viewer_picture = nullptr;
    SpriteSet* button_sprites = nullptr;
    Font* font = nullptr;
    Screen* screen = nullptr;
    Bitmap* cursor_image = nullptr; // sprite 10 of button_sprites
    Mouse* mouse = nullptr;
    Bitmap* cursor_background = nullptr;
    const WipeTable* wipe_table = nullptr;

    CursorState cursor;
    ViewerState viewer;
};

Presentation& presentation();
