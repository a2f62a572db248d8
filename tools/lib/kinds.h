// The one table of entry kinds.  Each row is a kind as a manifest names it,
// the extension an entry of that kind carries in its name, what the show
// reads it as, how `qvres pack` makes it from its sources, and how
// `qvres extract --png` shows it as pictures.  Pack, extract and check all
// dispatch from this table, so an entry's name, kind and layout always agree.
// A new kind is one row here, with its conversion (conversions.h) and its
// view (png_views.h).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/files/png_file.h"
#include "show/show_content.h"
#include "tools/lib/manifest.h"

namespace qvtools {

// One file that a view makes beside the entry's own.
struct ViewFile {
    std::string name;         // the entry's name and a suffix ("menu1.raw.png")
    platform::IndexedPng png; // the picture to write, unless `text` or `none` is set
    std::string text;         // a text file to write instead (a font's source)
    std::string none;         // why this file cannot be made; nothing is written
};

// The views of an entry's bytes, under `pal` (a .pal's bytes) or grey when it
// is null; false, with the reason in error, when the bytes do not hold the
// kind's layout.
using View = bool (*)(const std::string& name, const Bytes& bytes, const Bytes* pal,
                      std::vector<ViewFile>& out, std::string& error);

struct Kind {
    const char* name;      // as a manifest line names it
    const char* extension; // of the entry's name, A-Z folded; null: every other name
    EntryKind show_kind;   // how the show reads an entry of this kind
    std::size_t min_sources;
    std::size_t max_sources;
    Convert convert;
    View view;           // null: no view
    bool under_palette;  // its view takes the colours of the .pal of the same base name
    const char* summary; // one line for `qvres pack --help`
};

const std::vector<Kind>& kinds();
// The kind a manifest line names, or null.
const Kind* kind_named(const std::string& word);
// The kind an entry of this name must be: the row of its extension, else the
// row for every other name (`file`).
const Kind& kind_of_entry(const std::string& name);
// The row for what the show reads as `kind`.
const Kind& kind_for(EntryKind kind);

} // namespace qvtools
