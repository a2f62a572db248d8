// The button sprites a show needs (show/show_content.h: the menu's
// highlights, the viewer's arrows, the mouse cursor), checked once loaded.
#pragma once

#include <cstdint>

class SpriteSet;

// Whether the loaded button sprites can run the show: every sprite 0-10 is
// there and the cursor is smaller than the screen.  Otherwise false, with one
// line saying what is wrong (no end of line) in `why`.
bool check_button_sprites(const SpriteSet& sprites, char* why, std::uint32_t why_size);
