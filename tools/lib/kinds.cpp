/*
 * Holds the table of entry kinds, the lookups over it, and the view functions its rows point at.
 * Each view wraps a png_views function and names its outputs after the entry name plus a suffix:
 * .png, .N.png for each sprite, or a .png sheet with a .font source. kind_of_entry matches an
 * entry name by its extension with letters folded, and falls back to the row without an extension.
 * kind_named matches the manifest word exactly, and kind_for maps a show kind to its row.
 */
#include "tools/lib/kinds.h"

#include "res/resource_file.h"
#include "tools/lib/conversions.h"
#include "tools/lib/png_views.h"

namespace qvtools {

namespace {

// kind `file`: the source's bytes as they are (texts, and anything already in
// its final form).
bool convert_file(const ConversionInput& in, Converted& out, std::string& error) {
    // The file row allows one source, and its bytes are stored as read.
    return read_file(in.sources[0], out.bytes, error);
}

ViewFile picture_file(const std::string& name, platform::IndexedPng png) {
    ViewFile file;
    file.name = name;
    file.png = std::move(png);
    return file;
}

// A view of one picture, named after the entry.
template <bool (*view)(const Bytes&, const Bytes*, platform::IndexedPng&, std::string&)>
bool one_picture(const std::string& name, const Bytes& bytes, const Bytes* pal,
                 std::vector<ViewFile>& out, std::string& error) {
    platform::IndexedPng png;
    // One template serves both picture_view and logo_view, since they share a signature; entry
    // MENU1.RAW yields MENU1.RAW.png.
    if (!view(bytes, pal, png, error)) return false;
    out.push_back(picture_file(name + ".png", std::move(png)));
    return true;
}

// The palette argument is ignored: a .pal is drawn in its own colours.
bool view_palette(const std::string& name, const Bytes& bytes, const Bytes*,
                  std::vector<ViewFile>& out, std::string& error) {
    platform::IndexedPng png;
    if (!palette_view(bytes, png, error)) return false;
    out.push_back(picture_file(name + ".png", std::move(png)));
    return true;
}

bool view_sprites(const std::string& name, const Bytes& bytes, const Bytes* pal,
                  std::vector<ViewFile>& out, std::string& error) {
    std::vector<platform::IndexedPng> sprites;
    if (!sprite_views(bytes, pal, sprites, error)) return false;
    for (std::size_t n = 0; n < sprites.size(); ++n) {
        ViewFile file =
            picture_file(name + "." + std::to_string(n) + ".png", std::move(sprites[n]));
        // An empty sprite still gets its ViewFile, with `none` set, so that the numbers N stay
        // aligned with the sprites' positions.
        if (file.png.width == 0 || file.png.height == 0)
            file.none = "sprite " + std::to_string(n) + " is empty";
        out.push_back(std::move(file));
    }
    return true;
}

bool view_font(const std::string& name, const Bytes& bytes, const Bytes* pal,
               std::vector<ViewFile>& out, std::string& error) {
    platform::IndexedPng sheet;
    ViewFile source;
    source.name = name + ".font";
    // The sheet's file name is passed on, so the source text can name the sheet beside it.
    if (!font_view(bytes, pal, name + ".png", sheet, source.text, error)) return false;
    out.push_back(picture_file(name + ".png", std::move(sheet)));
    // The sheet is still kept when its character map cannot be written as a source.
    if (source.text.empty()) source.none = "the font's character map cannot be written as a source";
    out.push_back(std::move(source));
    return true;
}

// Row order matters: kind_of_entry and kind_for return the first matching row, and kind_for falls
// back to the first row. Only the file row has a null extension.
const std::vector<Kind> table = {
    {"file", nullptr, EntryKind::text, 1, 1, convert_file, nullptr, false,
     "the source file stored as it is (texts)"},
    {"picture", ".raw", EntryKind::picture, 1, 1, convert_picture, one_picture<picture_view>, true,
     "a 320x200 indexed PNG as the picture's 64000 pixel bytes"},
    {"palette", ".pal", EntryKind::palette, 1, 1, convert_palette, view_palette, false,
     "an indexed PNG's palette as 768 bytes of 6-bit levels"},
    {"sprites", ".spc", EntryKind::sprites, 1, 32767, convert_sprites, view_sprites, true,
     "indexed PNGs as a sprite set, one sprite each, in order"},
    {"font", ".fnt", EntryKind::font, 1, 1, convert_font, view_font, true,
     "a .font source (sheet, cell, columns, chars, space) as the font"},
    {"logo", ".spr", EntryKind::logo, 1, 1, convert_logo, one_picture<logo_view>, true,
     "an indexed PNG of colours 0-7 as the three-plane logo"},
};

} // namespace

const std::vector<Kind>& kinds() {
    return table;
}

const Kind* kind_named(const std::string& word) {
    for (const Kind& k : table)
        if (word == k.name) return &k;
    return nullptr;
}

const Kind& kind_of_entry(const std::string& name) {
    const Kind* other = nullptr;
    for (const Kind& k : table) {
        // The row without an extension is kept as the fallback for names that no other row
        // matches.
        if (k.extension == nullptr) {
            other = &k;
            continue;
        }
        const std::string extension = k.extension;
        // Archive names compare with A-Z folded: MENU1.RAW is a picture too.
        if (name.size() >= extension.size() &&
            names_equal(name.c_str() + (name.size() - extension.size()), extension.c_str()))
            return k;
    }
    // Never null, since the file row has no extension.
    return *other;
}

const Kind& kind_for(EntryKind kind) {
    for (const Kind& k : table)
        if (k.show_kind == kind) return k;
    // A show kind that no row reads as gets the first row, file.
    return table.front();
}

} // namespace qvtools
