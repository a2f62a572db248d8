// The program entry: owns every program-wide object and runs the whole show
// as one fixed sequence, from the hint line in text mode through the opening
// slides, the menu and the closing to the closing line back in text mode.
#pragma once

#include <cstdint>

#include "app/show_content.h"

class Bitmap;
class Palette;
class SpriteSet;

// The menu's fixed tables.  Entry i opens text entry_names[i]
// (show_content.h), reacts in the rows from entry_bounds[i] (included) to
// entry_bounds[i + 1] (excluded) across the whole screen, and shows highlight
// sprite i at highlight_positions[i].  Positions 6 and 7 are the viewer's up
// and down arrows.  Row 199, the screen's last, belongs to no entry.
extern const std::int32_t entry_bounds[menu_entry_count + 1];
extern const std::int32_t highlight_positions[8][2];

// The objects that exist before the entry runs: an empty sprite set, two
// all-black palettes, two 320x200 pictures.
extern SpriteSet button_sprites;
extern Palette menu_palette;
extern Palette viewer_palette;
extern Bitmap menu_picture;
extern Bitmap viewer_picture;

// Runs the show from start to end; the result is the exit status.  Only the
// argument count is used: none after the program name selects the sound
// kit's detection, any argument its interactive set-up.
int show_main(int argc, char** argv);
