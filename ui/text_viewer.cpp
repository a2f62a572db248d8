/*
 * Shows a text document page by page over the viewer picture, with all page state kept in
 * presentation().viewer. An opening builds the document from an archive entry, draws its first
 * page, then registers two stack-held arrow buttons in a fresh region list and runs the event loop
 * on it. The arrows' actions call turn_page, which repaints only the text area and then lets
 * update_arrows enable or disable each arrow for the new page. build_page must run before the
 * arrows are made, because its first call cuts the backgrounds they erase themselves with.
 */
#include "ui/text_viewer.h"

#include <algorithm>

#include "gfx/bitmap.h"
#include "gfx/font.h"
#include "gfx/screen.h"
#include "gfx/sprite_set.h"
#include "res/line_reader.h"
#include "res/resource_file.h"
#include "res/text_document.h"
#include "ui/cursor.h"
#include "ui/dissolve.h"
#include "ui/presentation.h"
#include "ui/push_button.h"
#include "ui/region_list.h"

using namespace viewer_layout;

namespace {

// Without a wipe table (a show that never built one) the picture simply
// replaces the screen.
void reveal(DissolveOrder order, const Bitmap& picture) {
    Presentation& p = presentation();
    if (p.wipe_table)
        dissolve(*p.wipe_table, picture, dissolve_speed, order);
    else
        picture.draw_on(*p.screen, 0, 0);
}

// The viewer picture's pixels under an arrow, cut from the picture in memory.
std::unique_ptr<Bitmap> background_under(std::int32_t sprite, std::int32_t x, std::int32_t y) {
    Presentation& p = presentation();
    const Bitmap& image = *p.button_sprites->get(sprite);
    auto background = std::make_unique<Bitmap>(image.width, image.height);
    background->blit_rect_from(*p.viewer_picture, x, y, image.width, image.height, 0, 0);
    return background;
}

void view_text_entry(const char* entry_name, std::int32_t first_page, bool at_once) {
    Presentation& p = presentation();
    // The cursor goes down before the viewer draws; event_loop shows it again on each pass.
    hide_cursor();
    // The reader takes the stream; building the document consumes the reader,
    // its stream and the entry's file.
    auto document = std::make_unique<TextDocument>(new LineReader(p.archive->open(entry_name)));
    run_text_viewer(*document, first_page, at_once);
    // The document is released before the menu dissolves back, and the viewer's pointer to it is
    // cleared so no state refers to it afterwards.
    document.reset();
    p.viewer.viewed_document = nullptr;
    reveal(DissolveOrder::descending, *p.menu_picture);
}

} // namespace

void open_text_entry(const char* entry_name) {
    view_text_entry(entry_name, 0, false);
}

void open_text_entry_at(const char* entry_name, std::int32_t page) {
    view_text_entry(entry_name, page, true);
}

void run_text_viewer(TextDocument& document, std::int32_t first_page, bool at_once) {
    Presentation& p = presentation();
    ViewerState& v = p.viewer;
    v.current_page = 0;
    {
        // The block releases the full-screen page picture once it is on the screen, before the
        // event loop runs.
        std::unique_ptr<Bitmap> picture = build_page(document, first_page);
        if (at_once)
            picture->draw_on(*p.screen, 0, 0);
        else
            reveal(DissolveOrder::ascending, *picture);
    }

    RegionList list(p.mouse);
    SpriteSet& sprites = *p.button_sprites;
    // Must follow build_page: before its first call the arrow backgrounds are null.
    PushButton up(up_top, up_bottom, sprites.get(up_hover_sprite), sprites.get(up_normal_sprite),
                  v.up_background.get(), up_x, up_y, p.screen, page_up, &list);
    PushButton down(down_top, down_bottom, sprites.get(down_hover_sprite),
                    sprites.get(down_normal_sprite), v.down_background.get(), down_x, down_y,
                    p.screen, page_down, &list);
    // The arrows live in this stack frame; the pointers are cleared after the loop, and
    // update_arrows does nothing while they are null.
    v.up_button = &up;
    v.down_button = &down;
    list.push(&up);
    list.push(&down);
    update_arrows();

    event_loop(list); // returns after a right click, with the cursor down

    v.up_button = nullptr;
    v.down_button = nullptr;
}

std::unique_ptr<Bitmap> build_first_page(TextDocument& document) {
    return build_page(document, 0);
}

std::unique_ptr<Bitmap> build_page(TextDocument& document, std::int32_t page_number) {
    Presentation& p = presentation();
    ViewerState& v = p.viewer;
    // Cut once, from the viewer picture with no text on it, and kept for every later opening.
    if (v.backgrounds_pending) {
        v.up_background = background_under(up_normal_sprite, up_x, up_y);
        v.down_background = background_under(down_normal_sprite, down_x, down_y);
        v.backgrounds_pending = false;
    }
    // 27 lines at 13 a page give 3 pages, so last_page is 2; no lines give last_page -1.
    v.last_page = page_count(document, lines_per_page) - 1;
    // Page 5 of a 3-page text becomes 2; with last_page -1 the min gives -1 and the max brings it
    // back to 0.
    v.current_page = std::max(0, std::min(page_number, v.last_page));
    v.viewed_document = &document;

    auto page = std::make_unique<Bitmap>(p.screen->width, p.screen->height);
    // The page starts as a full copy of the viewer picture, so text and arrows go over the clean
    // picture, not over the screen.
    p.viewer_picture->blit_to(*page, 0, 0);
    draw_page_lines(document, *page, *p.font, v.current_page * lines_per_page);
    // More pages, or no line at all: the down arrow shows; a page after the
    // first shows the up arrow too.
    if (v.current_page != v.last_page)
        p.button_sprites->get(down_normal_sprite)->blit_to(*page, down_x, down_y);
    if (v.current_page > 0) p.button_sprites->get(up_normal_sprite)->blit_to(*page, up_x, up_y);
    return page;
}

void turn_page(TextDocument& document, std::int32_t delta) {
    Presentation& p = presentation();
    ViewerState& v = p.viewer;
    // No bounds check: update_arrows disables up on page 0 and down on the last page, and a
    // disabled arrow runs no action.
    v.current_page += delta;
    hide_cursor();
    // Rebuilding the text area from the clean viewer picture erases the old page's lines before
    // the new ones are drawn.
    Bitmap area(text_area_width, text_area_height);
    area.blit_rect_from(*p.viewer_picture, 0, 0, text_area_width, text_area_height, 0, 0);
    draw_page_lines(document, area, *p.font, v.current_page * lines_per_page);
    area.draw_on(*p.screen, 0, 0);
    // Also redraws an enabled arrow that is not hovered: the repaint took the
    // up arrow's first two columns.
    update_arrows();
}

void update_arrows() {
    ViewerState& v = presentation().viewer;
    if (!v.up_button || !v.down_button) return; // no text is being shown
    // The else-if keeps an empty text (last_page -1, current_page 0) from touching the down button
    // at all.
    if (v.current_page == v.last_page)
        v.down_button->disable();
    else if (v.current_page < v.last_page)
        v.down_button->enable();
    if (v.current_page == 0)
        v.up_button->disable();
    else if (v.current_page > 0)
        v.up_button->enable();
}

void draw_page_lines(const TextDocument& document, Bitmap& target, const Font& font,
                     std::int32_t first) {
    for (std::int32_t i = 0; i < lines_per_page; ++i) {
        const std::int32_t line = first + i;
        if (line >= document.count) return;
        // A negative start skips lines before 0 but keeps their rows, so the shown lines sit
        // lower.
        if (line < 0) continue;
        font.draw_text(document.lines[line], target, text_x, text_y + line_pitch * i);
    }
}

std::int32_t page_count(const TextDocument& document, std::int32_t per_page) {
    // A per-page count of zero or less gives 0 instead of dividing by zero.
    if (per_page <= 0 || document.count <= 0) return 0;
    return (document.count + per_page - 1) / per_page;
}

// turn_page repainted the screen, so the region under the mouse is entered again on the next pass
// and redraws its state.
void page_down(PushButton& button) {
    turn_page(*presentation().viewer.viewed_document, +1);
    button.owner()->clear_current();
}

void page_up(PushButton& button) {
    turn_page(*presentation().viewer.viewed_document, -1);
    button.owner()->clear_current();
}
