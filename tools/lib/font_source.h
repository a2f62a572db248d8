// The font source: a text file that names a sheet of glyph cells and the
// characters they draw, from which `qvres pack` builds a .fnt.
//
//     # comment lines and blank lines are skipped
//     sheet glyphs.png   # indexed PNG relative to the .font file; glyph
//                        # pixels non-zero, 0 = transparent
//     cell 8 12          # cell width and height in the sheet; each glyph
//                        # bitmap is one whole cell
//     columns 16         # cells per sheet row, left to right then top to bottom
//     chars 33 126       # a range of character codes (first, last, inclusive),
//                        # one cell each in order; further chars lines go on
//                        # with the next cells
//     space 3            # space_width: pixels the pen moves for a blank
//
// Words are separated by spaces or tabs; a '#' that starts a word runs to the
// end of the line.  sheet, cell, columns and space appear once each, chars at
// least once; a character code may be listed only once.  Glyph i is cell i;
// its advance is its content_width (the span from its first to its last
// column holding a non-zero pixel), and every character not listed has no
// glyph.  Limits: cell width 1-255 (an advance is one byte), cell height
// 1-65535, at most 255 characters in all (glyph number 255 means "none"),
// space 0-255, every cell inside the sheet.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/png_file.h"
#include "tools/lib/archive_writer.h"

namespace qvtools {

struct FontSource {
    std::string sheet;  // as written, relative to the .font file
    int sheet_line = 0; // the line that names it
    int cell_width = 0;
    int cell_height = 0;
    int columns = 0;
    std::string characters; // one code a glyph, in glyph order
    int space_width = 0;
};

// Reads the source text; errors read "LINE: reason", or name the missing
// line.
bool parse_font_source(const std::string& text, FontSource& out, std::string& error);

// The .fnt of a parsed source and its loaded sheet; false with the reason
// when a cell lies outside the sheet.
bool font_from_sheet(const FontSource& source, const platform::IndexedPng& sheet, Bytes& out,
                     std::string& error);

// The .fnt of a font source file: reads it and its sheet.  Errors read
// "FILE:LINE: reason" for a bad line or a sheet that cannot be read (the
// sheet line), "FILE: reason" otherwise.
bool font_from_source_file(const std::filesystem::path& path, Bytes& out, std::string& error);

// The source text that rebuilds a font whose glyphs are laid out in a sheet
// named `sheet` (columns cells a row, each cell_width x cell_height); empty
// when the character map cannot be written as chars lines (a glyph drawn for
// two characters, or for none, or not in glyph order).
std::string font_source_text(const std::string& sheet, int cell_width, int cell_height, int columns,
                             const std::uint8_t (&glyph_of)[256], int glyph_count, int space_width);

} // namespace qvtools
