// The program entry: owns every program-wide object and runs the whole show
// as one fixed sequence, from the hint line in text mode through the opening
// slides, the menu and the closing to the closing line back in text mode.
#pragma once

#include <cstdint>

#include "show/show_content.h"

class Bitmap;
class Palette;
class SpriteSet;

// The text entry that menu entry i opens (entry_names) is in show_content.h;
// its band of rows and where its highlight goes are in show/menu_layout.h
// (entry_bounds, highlight_positions).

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
