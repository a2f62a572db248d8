// Where the menu's and the text viewer's pieces lie on the 320x200 screen, and
// which button sprites they show.  The one home of these numbers: the program
// entry places the highlights and the menu's bands by them, the viewer its
// arrows and its lines, the built-in tour aims its clicks by them, and the
// content generators draw the pictures and sprites to fit them.
#pragma once

#include <cstdint>

#include "platform/machine/vga_modes.h"

namespace menu_layout {

constexpr int entry_count = 6;

// Entry i reacts in the rows from entry_bounds[i] (included) to
// entry_bounds[i + 1] (excluded) across the whole screen, and shows highlight
// sprite i.  Row 199, the screen's last, belongs to no entry.
inline constexpr std::int32_t entry_bounds[entry_count + 1] = {0, 77, 104, 130, 152, 171, 199};

// Top-left corners: of highlight sprite i for entry i, then of the viewer's
// up arrow and of its down arrow.
constexpr int up_arrow = entry_count;
constexpr int down_arrow = entry_count + 1;
inline constexpr std::int32_t highlight_positions[entry_count + 2][2] = {
    {113, 54}, {94, 80}, {84, 108}, {80, 132}, {83, 154}, {92, 173}, {278, 63}, {280, 106},
};

} // namespace menu_layout

namespace viewer_layout {

constexpr std::int32_t lines_per_page = 13;
constexpr std::int32_t line_pitch = 13;
// draw_text's pen position for the first line: the top-left of its first glyph.
constexpr std::int32_t text_x = 10;
constexpr std::int32_t text_y = 10;
// What a page turn repaints: the left columns; the arrows' strip stays.
constexpr std::int32_t text_area_width = 280;
constexpr std::int32_t text_area_height = platform::linear256_height;

constexpr std::int32_t up_normal_sprite = 6;
constexpr std::int32_t up_hover_sprite = 7;
constexpr std::int32_t up_x = menu_layout::highlight_positions[menu_layout::up_arrow][0];
constexpr std::int32_t up_y = menu_layout::highlight_positions[menu_layout::up_arrow][1];
// The bands of rows the arrows react in, across the whole screen: the upper
// half is the up arrow, the lower half the down arrow.
constexpr std::int32_t up_top = 0;
constexpr std::int32_t up_bottom = 100;

constexpr std::int32_t down_normal_sprite = 8;
constexpr std::int32_t down_hover_sprite = 9;
constexpr std::int32_t down_x = menu_layout::highlight_positions[menu_layout::down_arrow][0];
constexpr std::int32_t down_y = menu_layout::highlight_positions[menu_layout::down_arrow][1];
constexpr std::int32_t down_top = 100;
constexpr std::int32_t down_bottom = 199;

constexpr std::int32_t dissolve_speed = 3; // mask colours per retrace, both ways

} // namespace viewer_layout
