#include "tools/lib/show_icon.h"

#include <algorithm>

#include "platform/files/name_compare.h"
#include "show/show_content.h"
#include "tools/lib/png_views.h"

namespace qvtools {

namespace {

// The entry the show would open under `name`: the first whose name matches
// with A-Z folded.
const MadeEntry* entry_named(const std::vector<MadeEntry>& entries, const char* name) {
    for (const MadeEntry& e : entries)
        if (platform::names_equal_folded(e.name, name)) return &e;
    return nullptr;
}

} // namespace

bool show_icon(const std::vector<MadeEntry>& entries, int size, platform::IndexedPng& out,
               std::string& error) {
    const MadeEntry* logo = entry_named(entries, entry::logo);
    const MadeEntry* palette = entry_named(entries, entry::logo_palette);
    if (!logo || !palette) {
        error = std::string("the archive has no ") + (logo ? entry::logo_palette : entry::logo) +
                " to draw the icon from";
        return false;
    }
    platform::IndexedPng picture;
    if (!logo_view(logo->converted.bytes, &palette->converted.bytes, picture, error)) {
        error = std::string(entry::logo) + ": " + error;
        return false;
    }
    // A twentieth of the side as room on each side; each icon pixel takes
    // the logo pixel under its centre.
    const int side = std::max(picture.width, picture.height) * 11 / 10 + 1;
    const int left = (side - picture.width) / 2, top = (side - picture.height) / 2;
    out.width = out.height = size;
    out.palette = picture.palette;
    out.pixels.assign(std::size_t(size) * std::size_t(size), 0);
    for (int y = 0; y < size; ++y) {
        const int sy = int((std::int64_t(2 * y + 1) * side) / (2 * size)) - top;
        if (sy < 0 || sy >= picture.height) continue;
        for (int x = 0; x < size; ++x) {
            const int sx = int((std::int64_t(2 * x + 1) * side) / (2 * size)) - left;
            if (sx < 0 || sx >= picture.width) continue;
            out.pixels[std::size_t(y) * std::size_t(size) + std::size_t(x)] =
                picture.pixels[std::size_t(sy) * std::size_t(picture.width) + std::size_t(sx)];
        }
    }
    return true;
}

} // namespace qvtools
