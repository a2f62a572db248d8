// Full-screen pictures that appear by a palette fade: the display is set to
// one colour, the picture is drawn under it, and the palette then fades to the
// picture's own.  Opening slides fade in from black and may wait for a point
// of the music before they fade back to black; the menu and closing pictures
// fade in from white.
#pragma once

#include <cstdint>
#include <memory>

class Bitmap;
class Palette;
class Screen;

// Waits `count` vertical retraces of the show's screen; none for 0 or less.
void wait_retraces(std::int32_t count);

// A new 320x200 picture read from the archive's raw entry `name`.
std::unique_ptr<Bitmap> load_picture(const char* name);
// A new palette (black where the entry says nothing) from the archive's .pal.
std::unique_ptr<Palette> load_palette(const char* name);

// Fades the picture in from black over fade_in steps; then, unless fade_out is
// 0, waits for (position, row) of the song and fades it out to black over
// fade_out steps.  The pixels stay in display memory either way.
void show_slide(Screen& screen, const char* picture_name, const char* palette_name,
                std::int32_t fade_in, std::int32_t position, std::int32_t row,
                std::int32_t fade_out);

// Turns the display white, draws the picture and fades to the palette over
// `steps` steps.  Picture and palette are borrowed: they stay the caller's.
void show_picture(Screen& screen, const Bitmap& picture, const Palette& palette,
                  std::int32_t steps);
