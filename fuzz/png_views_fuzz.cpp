// Any bytes as the entries `qvres extract --png` turns into pictures: each
// view must walk the bytes inside their bounds and either give a picture that
// fits them or a reason.  The first byte picks the layout; the rest is the
// entry, with an optional 768-byte palette cut from its end.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/png_views.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    std::vector<std::uint8_t> pal;
    const bool with_pal = (data[0] & 8) != 0 && bytes.size() >= 768;
    if (with_pal) {
        pal.assign(bytes.end() - 768, bytes.end());
        bytes.resize(bytes.size() - 768);
    }
    const std::vector<std::uint8_t>* colours = with_pal ? &pal : nullptr;
    platform::IndexedPng png;
    std::vector<platform::IndexedPng> many;
    std::string source, error;
    switch (data[0] % 5) {
    case 0:
        qvtools::picture_view(bytes, colours, png, error);
        break;
    case 1:
        qvtools::palette_view(bytes, png, error);
        break;
    case 2:
        qvtools::sprite_views(bytes, colours, many, error);
        break;
    case 3:
        qvtools::font_view(bytes, colours, "sheet.png", png, source, error);
        break;
    default:
        qvtools::logo_view(bytes, colours, png, error);
        break;
    }
    return 0;
}
