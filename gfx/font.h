// A proportional bitmap font read from a .fnt: the glyphs as a sprite set,
// the glyph of each character code, an advance per glyph and the width of a
// blank.  draw_text writes one zero-terminated line into a Bitmap.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gfx/sprite_set.h"

class IFILE;
class Bitmap;

class Font {
  public:
    // Reads the glyph set, the 256-byte character map, one advance byte per
    // glyph and the 4-byte blank width.  What the stream does not deliver is
    // no glyph in the map, advance 0 and blank width 0.
    explicit Font(IFILE& in);
    // Releases the advances and the glyph bitmaps: nobody else holds them.
    ~Font();

    // Draws the text with the pen starting at (x, y), the top-left corner of
    // the first glyph; glyph pixels of 0 leave the page as it was.  Blanks
    // (9, 10, 11, 12, 13, 32) move the pen by space_width; backslash t moves
    // it to the next stop, 16 blanks apart, counted from x and strictly to the
    // right; a backslash with any other byte draws nothing.  A character
    // without a glyph draws nothing and leaves the pen where it is; what falls
    // outside the page (or past 65535) is not drawn.
    void draw_text(const char* text, Bitmap& target, int x, int y) const;

    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    static constexpr std::uint8_t no_glyph = 255;

    std::uint8_t glyph_of[256];
    std::unique_ptr<std::uint8_t[]> advance; // glyph_count bytes
    std::int32_t glyph_count = 0;
    std::int32_t space_width = 0;
    SpriteSet glyphs;
};

// The .fnt layout of a font built from glyph images, for the tools that make
// content: characters[i] is drawn with glyphs[i] (at most 255 glyphs, an
// index of 255 meaning no glyph), every other code maps to no glyph, and each
// glyph advances by its content_width.
std::vector<std::uint8_t> font_bytes(const std::vector<const Bitmap*>& glyphs,
                                     const std::string& characters, std::int32_t space_width);
