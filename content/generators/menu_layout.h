// What the menu generator draws beyond where the show puts it: the labels'
// words and height, the arrows' size and the palette entries with a fixed
// meaning.  Shared by the menu generator and the checks on what it draws.
// Where the pieces lie is the show's own layout (show/menu_layout.h).
#pragma once

#include <cstdint>

#include "show/menu_layout.h"

namespace menu_layout {

// Each label is drawn where the show places its highlight.
struct Label {
    const char* text;
    int x, y;
};
constexpr Label label_at(int i, const char* text) {
    return {text, highlight_positions[i][0], highlight_positions[i][1]};
}
inline constexpr Label labels[entry_count] = {
    label_at(0, "General information"), label_at(1, "Competitions"), label_at(2, "Features"),
    label_at(3, "How to get there"),    label_at(4, "Contacts"),     label_at(5, "Credits")};
inline constexpr int label_height = 17; // fits every band: 54..70, ..., 173..189

// The viewer's arrow sprites, drawn at the viewer's arrow corners.
inline constexpr int arrow_w = 36, arrow_h = 34;

// Palette entries of the menu's palette with a fixed meaning.
inline constexpr int label_first = 178, label_count = 16; // the unlit lettering
inline constexpr std::uint8_t lit_ink = 210;              // the lit lettering
inline constexpr int panel_first = 214, panel_count = 16; // the viewer's page
inline constexpr std::uint8_t text_ink = 230, text_shadow = 231;

} // namespace menu_layout
