// The text page viewer: a menu entry's text over the viewer picture, 13 lines
// a page, with an up and a down arrow to turn pages.  It dissolves in, runs its
// own event loop inside the menu's, ends on a right click and dissolves back to
// the menu picture.  It never touches the palette.  Its state is in the
// presentation context; where its pieces lie is in show/menu_layout.h.
#pragma once

#include <cstdint>
#include <memory>

#include "show/menu_layout.h"

class Bitmap;
class Font;
class PushButton;
class TextDocument;

// One opening, start to end: the cursor goes down, the entry is read, shown
// until a right click, released, and the menu picture dissolves back.
void open_text_entry(const char* entry_name);
// The same opening on page `page` (from 0; past the last, the last), which
// replaces the screen at once instead of dissolving in: for a run that
// starts the show at a page of a text (--start-at ENTRY:PAGE).
void open_text_entry_at(const char* entry_name, std::int32_t page);
// Shows the document from page `first_page` (dissolving in, or at once)
// until a right click.
void run_text_viewer(TextDocument& document, std::int32_t first_page = 0, bool at_once = false);
// The first page picture (320x200), and the page state set for the document.
std::unique_ptr<Bitmap> build_first_page(TextDocument& document);
// Page `page`'s picture, as a turn to it leaves the screen (the up arrow
// from page 2 on), and the page state set for the document.
std::unique_ptr<Bitmap> build_page(TextDocument& document, std::int32_t page);
// Moves by delta pages (+1 or -1) and repaints the text area.
void turn_page(TextDocument& document, std::int32_t delta);
// Enables or disables the arrows from the page position.
void update_arrows();
// Draws up to one page of lines from line `first` on.
void draw_page_lines(const TextDocument& document, Bitmap& target, const Font& font,
                     std::int32_t first);
// Lines divided by lines per page, rounded up; 0 lines give 0 pages.
std::int32_t page_count(const TextDocument& document, std::int32_t lines_per_page);
// The arrows' actions.
void page_down(PushButton& button);
void page_up(PushButton& button);
