// Entry bytes as PNG pictures, for looking at an archive's content: the
// reverse of the pack conversions.  Pure functions of bytes in memory; every
// layout is walked with its bounds checked before the show's own readers see
// it, so a malformed entry gives a reason, never a guess.
//
// Colours: a .pal's 6-bit levels become 8-bit ones as the display shows them
// ((v << 2) | (v >> 4)); without a palette, index i is grey level i.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/png_file.h"

namespace qvtools {

// A 320x200 .raw picture (exactly 64000 bytes) under the given .pal bytes, or
// grey when pal is null.
bool picture_view(const std::vector<std::uint8_t>& raw, const std::vector<std::uint8_t>* pal,
                  platform::IndexedPng& out, std::string& error);

// A .pal (exactly 768 bytes) as a 128x128 swatch card: 16x16 swatches of 8x8
// pixels, colour i at column i % 16, row i / 16.
bool palette_view(const std::vector<std::uint8_t>& pal, platform::IndexedPng& out,
                  std::string& error);
constexpr int swatch_size = 8;

// One picture per sprite of a .spc, in order; an empty (0x0) sprite gives a
// picture of width 0, which has no PNG.
bool sprite_views(const std::vector<std::uint8_t>& spc, const std::vector<std::uint8_t>* pal,
                  std::vector<platform::IndexedPng>& out, std::string& error);

// A .fnt's glyphs laid out as a sheet of `font_sheet_columns` cells a row,
// each cell as large as the largest glyph, glyph i at cell i and its
// top-left corner; `source` gets the font source text that rebuilds the same
// .fnt from that sheet (named sheet_name), or stays empty when the character
// map cannot be written as one.
constexpr int font_sheet_columns = 16;
bool font_view(const std::vector<std::uint8_t>& fnt, const std::vector<std::uint8_t>* pal,
               const std::string& sheet_name, platform::IndexedPng& out, std::string& source,
               std::string& error);

// A .spr logo as the show would copy it, colours 0 to 7.
bool logo_view(const std::vector<std::uint8_t>& spr, const std::vector<std::uint8_t>* pal,
               platform::IndexedPng& out, std::string& error);

} // namespace qvtools
