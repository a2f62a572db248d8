// The last picture of the show: a small logo in the VGA's 640x480 16-colour
// planar mode (12h), stored as three bit planes in "skelwyn.spr" with its
// colours in "skelwyn.pal".  It is copied into display memory while every
// colour is black, fades in over 128 steps and straight out over 64.  Only
// colours 0 to 7 take part.
#pragma once

#include <cstdint>

#include "show/logo_layout.h"

// Reads the logo, shows it in mode 12h fading in and out, and returns with the
// display still in mode 12h and every colour black.  A logo that cannot be
// shown is refused with one line on standard error and the display is left
// as it is.
void show_closing_logo();

// Copies the three planes of a checked logo (data starts with its header) to
// display memory from `destination` on, plane by plane through the sequencer
// map mask.
void blit_planar_logo(const std::uint8_t* data, std::uint32_t destination);

// Makes palette register i hold i for i = 0 to 15 (palette bits 5-4 from the
// colour select register), so that colour v reaches DAC entry v.
void set_attribute_identity();

// Writes a graphics controller register: index to 3CEh, value to 3CFh.
void write_graphics_controller(std::uint8_t index, std::uint8_t value);
