// A whole show made from the show's own list of entries (show/show_content.h),
// one entry of each kind from the fixture show's pieces: what a show must
// hold, and nothing else.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "show/show_content.h"
#include "tests/support/fixture_show.h"

namespace fixture {

// An entry of this kind: a picture of colour 7, a palette of one colour, the
// eleven button sprites, the one-glyph font, a 32x8 logo, text i.
inline Bytes listed_entry(EntryKind kind, int text_index) {
    switch (kind) {
    case EntryKind::picture:
        return raw_of(solid(320, 200, 7));
    case EntryKind::palette:
        return pal_of(63, 20, 0);
    case EntryKind::sprites:
        return sprites(11);
    case EntryKind::font:
        return font();
    case EntryKind::logo:
        return logo(4, 8);
    case EntryKind::text: {
        const std::string t = text(text_index);
        return Bytes(t.begin(), t.end());
    }
    }
    return {};
}

// Every entry the show opens, in its order, the texts 0 to 5 in menu order.
inline std::vector<std::pair<std::string, Bytes>> listed_entries() {
    std::vector<std::pair<std::string, Bytes>> entries;
    int texts = 0;
    for (const ShowEntry& e : show_entries)
        entries.emplace_back(e.name, listed_entry(e.kind, e.kind == EntryKind::text ? texts++ : 0));
    return entries;
}

} // namespace fixture
