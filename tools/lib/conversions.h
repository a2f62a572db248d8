// The conversions of the kinds (kinds.h) that turn PNG and font sources into
// the show's own formats.  Each reads its sources, checks them against what the show can
// display, and builds the bytes with the show's own writing code (gfx), so
// that the tool and the show never disagree on a layout.
//
//   picture  NAME.raw  SRC.png         320x200 indexed PNG -> the 64000 pixel bytes
//   palette  NAME.pal  SRC.png         the PNG's palette -> 768 bytes of 6-bit levels
//   sprites  NAME.spc  SRC.png...      one typed bitmap per PNG, in order
//   font     NAME.fnt  SRC.font        a font source (font_source.h) -> .fnt
//   logo     NAME.spr  SRC.png         an 8-colour PNG -> the three-plane logo (logo.h)
//
// (In a manifest line the entry name comes first: `menu1.raw picture menu1.png`.)
// Pixel values are palette indices as they are; the PNG's colours matter only
// to `palette`.  A PNG that is not indexed is refused with its colour type.
#pragma once

#include "tools/lib/manifest.h"

namespace qvtools {

bool convert_picture(const ConversionInput& in, Converted& out, std::string& error);
bool convert_palette(const ConversionInput& in, Converted& out, std::string& error);
bool convert_sprites(const ConversionInput& in, Converted& out, std::string& error);
bool convert_font(const ConversionInput& in, Converted& out, std::string& error);
bool convert_logo(const ConversionInput& in, Converted& out, std::string& error);

} // namespace qvtools
