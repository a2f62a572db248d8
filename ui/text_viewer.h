// The text page viewer: a menu entry's text over the viewer picture, 13 lines
// a page, with an up and a down arrow to turn pages.  It dissolves in, runs its
// own event loop inside the menu's, ends on a right click and dissolves back to
// the menu picture.  It never touches the palette.  Its state is in the
// presentation context.
#pragma once

#include <cstdint>
#include <memory>

class Bitmap;
class Font;
class PushButton;
class TextDocument;

namespace viewer_layout {
constexpr std::int32_t lines_per_page = 13;
constexpr std::int32_t line_pitch = 13;
// draw_text's pen position for the first line: the top-left of its first glyph.
constexpr std::int32_t text_x = 10;
constexpr std::int32_t text_y = 10;
// What a page turn repaints: the left columns; the arrows' strip stays.
constexpr std::int32_t text_area_width = 280;
constexpr std::int32_t text_area_height = 200;

constexpr std::int32_t up_normal_sprite = 6;
constexpr std::int32_t up_hover_sprite = 7;
constexpr std::int32_t up_x = 278;
constexpr std::int32_t up_y = 63;
constexpr std::int32_t up_top = 0; // the band of rows the arrow reacts in
constexpr std::int32_t up_bottom = 100;

constexpr std::int32_t down_normal_sprite = 8;
constexpr std::int32_t down_hover_sprite = 9;
constexpr std::int32_t down_x = 280;
constexpr std::int32_t down_y = 106;
constexpr std::int32_t down_top = 100;
constexpr std::int32_t down_bottom = 199;

constexpr std::int32_t dissolve_speed = 3; // mask colours per retrace, both ways
} // namespace viewer_layout

// One opening, start to end: the cursor goes down, the entry is read, shown
// until a right click, released, and the menu picture dissolves back.
void open_text_entry(const char* entry_name);
// Shows the document from its first page until a right click.
void run_text_viewer(TextDocument& document);
// The first page picture (320x200), and the page state set for the document.
std::unique_ptr<Bitmap> build_first_page(TextDocument& document);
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
