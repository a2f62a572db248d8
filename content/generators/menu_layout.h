// Where the menu's pieces lie and which palette entries carry them: shared by
// the menu generator and the checks on what it draws.
#pragma once

#include <cstdint>

namespace menu_layout {

// Where each highlight goes on the screen; the show's menu places its sprites
// at these corners and reacts in the row bands between the bounds.
struct Label {
    const char* text;
    int x, y;
};
inline constexpr Label labels[6] = {
    {"General information", 113, 54}, {"Competitions", 94, 80}, {"Features", 84, 108},
    {"How to get there", 80, 132},    {"Contacts", 83, 154},    {"Credits", 92, 173}};
inline constexpr int row_bounds[7] = {0, 77, 104, 130, 152, 171, 199};
inline constexpr int label_height = 17; // fits every band: 54..70, ..., 173..189

// The viewer's arrows, at the corners the viewer draws them; a page turn
// repaints the columns left of page_repaint_width.
inline constexpr int up_x = 278, up_y = 63;
inline constexpr int down_x = 280, down_y = 106;
inline constexpr int arrow_w = 36, arrow_h = 34;
inline constexpr int page_repaint_width = 280;

// The viewer's text: first line at (10, 10), 13 pixels apart, 13 lines.
inline constexpr int text_x = 10, text_y = 10, line_pitch = 13, page_lines = 13;

// Palette entries of the menu's palette with a fixed meaning.
inline constexpr int label_first = 178, label_count = 16; // the unlit lettering
inline constexpr std::uint8_t lit_ink = 210;              // the lit lettering
inline constexpr int panel_first = 214, panel_count = 16; // the viewer's page
inline constexpr std::uint8_t text_ink = 230, text_shadow = 231;

} // namespace menu_layout
