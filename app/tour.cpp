#include "app/tour.h"

#include <algorithm>

#include "app/start_point.h"
#include "platform/machine/mouse_driver.h"
#include "show/menu_layout.h"
#include "show/show_content.h"
#include "ui/mouse.h"
#include "ui/presentation.h"

namespace {

using platform::ms_to_ticks;
using platform::Ticks;

using menu_layout::entry_bounds;
using platform::mouse_left;
using platform::mouse_right;

// The middle of the screen: any column does for the menu entries, which react
// across the screen, and any place for a right click.
constexpr int middle_x = show_screen::width / 2;
constexpr int middle_y = show_screen::height / 2;
// The middle of the arrows' strip, right of the text that a page turn repaints.
constexpr int arrow_x =
    viewer_layout::text_area_width + (show_screen::width - viewer_layout::text_area_width) / 2;
// Halfway down the up arrow's band, and as far down the down arrow's: the
// middle of each half of the screen.
constexpr int up_row = (viewer_layout::up_top + viewer_layout::up_bottom) / 2;
constexpr int down_row = viewer_layout::down_top + (up_row - viewer_layout::up_top);

// Where the mouse can go (the show keeps the whole cursor on the screen).
int reachable_x(int x) {
    const Mouse* mouse = presentation().mouse;
    return mouse ? std::clamp(x, 0, std::max(0, int(mouse->limit_x) - 1)) : x;
}
int reachable_y(int y) {
    const Mouse* mouse = presentation().mouse;
    return mouse ? std::clamp(y, 0, std::max(0, int(mouse->limit_y) - 1)) : y;
}

bool viewer_open() {
    return presentation().viewer.up_button != nullptr;
}

} // namespace

void Tour::click_at(Ticks t, int x, int y, std::uint8_t button) {
    const Ticks press = t + ms_to_ticks(press_ms);
    queue.push_back({t + ms_to_ticks(move_ms), true, reachable_x(x), reachable_y(y), 0});
    queue.push_back({press, false, 0, 0, button});
    queue.push_back({press + ms_to_ticks(hold_ms), false, 0, 0, 0});
}

void Tour::wait_for(Phase next, Ticks t) {
    phase = next;
    since = t;
}

void Tour::plan(Ticks t) {
    // Steps that act only once the previous one's events are all delivered.
    while (queue.empty()) {
        const ViewerState& viewer = presentation().viewer;
        const bool patience_over = t - since >= ms_to_ticks(patience_ms);
        switch (phase) {
        case Phase::waiting_for_menu:
            if (platform::mouse_reads() == 0) return;
            since = t;
            phase = Phase::open_entry;
            // A run that starts at a page of a text (--start-at) is in its
            // viewer: the tour goes on from there, and on to the entries after.
            if (viewer_open()) {
                entry = show_start_point().entry;
                phase = Phase::waiting_viewer;
            }
            break;
        case Phase::open_entry: {
            const int y = (entry_bounds[entry] + entry_bounds[entry + 1]) / 2;
            click_at(t + ms_to_ticks(settle_ms), middle_x, y, mouse_left);
            wait_for(Phase::waiting_viewer, t);
            break;
        }
        case Phase::waiting_viewer:
            if (viewer_open()) {
                ++opened;
                forwards = true;
                wait_for(Phase::turn_pages, t);
                // Let the page be seen before the first turn.
                queue.push_back({t + ms_to_ticks(settle_ms), true, reachable_x(arrow_x),
                                 reachable_y(up_row), 0});
            } else if (patience_over) {
                phase = Phase::open_entry; // the click went unseen: again
            } else {
                return;
            }
            break;
        case Phase::turn_pages:
            if (!viewer_open()) { // closed under us: back to the menu's pace
                wait_for(Phase::waiting_menu, t);
                reads_after_close = platform::mouse_reads();
                break;
            }
            if (forwards && viewer.current_page >= viewer.last_page) forwards = false;
            if (!forwards && viewer.current_page <= 0) {
                phase = Phase::close_viewer;
                break;
            }
            page_before = viewer.current_page;
            click_at(t, arrow_x, forwards ? down_row : up_row, mouse_left);
            wait_for(Phase::waiting_page, t);
            break;
        case Phase::waiting_page:
            if (!viewer_open()) {
                phase = Phase::turn_pages;
            } else if (viewer.current_page != page_before) {
                ++turns;
                wait_for(Phase::turn_pages, t);
                queue.push_back({t + ms_to_ticks(settle_ms), false, 0, 0, 0});
            } else if (patience_over) {
                phase = Phase::turn_pages;
            } else {
                return;
            }
            break;
        case Phase::close_viewer:
            click_at(t, arrow_x, middle_y, mouse_right);
            wait_for(Phase::waiting_menu, t);
            reads_after_close = -1;
            break;
        case Phase::waiting_menu:
            // The viewer's loop reads the mouse once more as it ends; the
            // dissolve back reads nothing; the menu's loop reads it again.
            if (reads_after_close < 0) {
                if (viewer_open()) {
                    if (patience_over) phase = Phase::close_viewer;
                    return;
                }
                reads_after_close = platform::mouse_reads();
                return;
            }
            if (platform::mouse_reads() == reads_after_close) return;
            ++entry;
            since = t;
            phase = entry < menu_entry_count ? Phase::open_entry : Phase::end_menu;
            break;
        case Phase::end_menu:
            click_at(t + ms_to_ticks(settle_ms), middle_x, middle_y, mouse_right);
            phase = Phase::done;
            break;
        case Phase::done:
            return;
        }
    }
}

Ticks Tour::next_event(Ticks t) {
    plan(t);
    if (!queue.empty()) return std::max(queue.front().at, t + 1);
    if (phase == Phase::done) return platform::never;
    return t + ms_to_ticks(look_ms);
}

void Tour::deliver(Ticks t) {
    while (!queue.empty() && queue.front().at <= t) {
        const Event e = queue.front();
        queue.pop_front();
        if (e.move)
            platform::mouse_host_move(e.x, e.y);
        else
            platform::mouse_host_buttons(e.buttons);
    }
    plan(t);
}
