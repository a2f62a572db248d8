// `qvres extract`: every entry of an archive as a file inside one folder,
// and on request PNG views of the pictures, palettes, sprite sets, fonts and
// logo beside them.  Nothing is ever written outside the folder: entry names
// that are empty, ".", or hold '/', '\' or ".." are refused (unsafe_file_name),
// and no file is opened through a link planted in the folder.  Files get the
// mode the umask leaves of 0666.
//
// PNG views, each entry's from the row of its kind (kinds.h), named after the
// whole entry name so that no two collide:
//   NAME.raw -> NAME.raw.png        under the .pal of the same base name, else grey
//   NAME.pal -> NAME.pal.png        a 16x16 swatch card
//   NAME.spc -> NAME.spc.N.png      one per sprite, N from 0 (palette as .raw)
//   NAME.fnt -> NAME.fnt.png        the glyph sheet (palette as .raw), and
//               NAME.fnt.font       a font source that packs it back
//   NAME.spr -> NAME.spr.png        the logo (palette as .raw)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "res/resource_file.h"

namespace qvtools {

struct ExtractOptions {
    bool png_views = false;
};

struct ExtractReport {
    std::uint32_t entries_written = 0;
    std::uint32_t views_written = 0;
    // One line for each entry or view refused or failed, in archive order.
    std::vector<std::string> problems;
};

// Extracts into dir (created if missing).  True when every entry, and every
// view asked for, was written.
bool extract_archive(const IRESFILE& archive, const std::string& dir, const ExtractOptions& options,
                     ExtractReport& report);

} // namespace qvtools
