// A show's icon, for the web manifest of its site: the closing logo under
// its own colours, centred on a square of colour 0 with a little room
// around it, and scaled to the size asked for.
#pragma once

#include <string>
#include <vector>

#include "platform/files/png_file.h"
#include "tools/lib/manifest.h"

namespace qvtools {

// The icon of the show whose archive holds `entries`, `size` pixels a side;
// false with the reason in error when the logo or its palette is missing or
// malformed (qvres check names those first).
bool show_icon(const std::vector<MadeEntry>& entries, int size, platform::IndexedPng& out,
               std::string& error);

} // namespace qvtools
