/*
 * Turns indexed PNG sources, and a font source, into the bytes of the show's picture, palette,
 * sprite set, font and logo entries. Each function reads its paths from `in.sources`, fills
 * `out.bytes` and, for pictures and logos, also records the palette the PNG was drawn with and
 * which indices its pixels use. Each returns false with a message in `error` when a source cannot
 * be read or does not fit the target. A PNG reader's own message is passed on unchanged.
 */
#include "tools/lib/conversions.h"

#include <algorithm>

#include "gfx/bitmap.h"
#include "gfx/sprite_set.h"
#include "platform/files/png_file.h"
#include "tools/lib/font_source.h"
#include "tools/lib/levels.h"
#include "tools/lib/logo.h"

namespace qvtools {

namespace {

// The one size a .raw picture may have: 320x200 gives the 64000 pixel bytes copied as they are.
constexpr int picture_width = 320;
constexpr int picture_height = 200;

std::string size_of(const platform::IndexedPng& png) {
    return std::to_string(png.width) + "x" + std::to_string(png.height);
}

// The colours the picture was drawn with, and which of them it uses.
void keep_drawn_colours(const platform::IndexedPng& png, Converted& out) {
    out.drawn_colours = pal_from_png_palette(png.palette);
    // One flag per possible index, so any uint8_t pixel indexes it in range; a picture drawn only
    // with indices 0 and 5 ends with just those two flags set.
    out.colours_used.assign(256, 0);
    for (const std::uint8_t index : png.pixels)
        out.colours_used[index] = 1;
}

} // namespace

bool convert_picture(const ConversionInput& in, Converted& out, std::string& error) {
    platform::IndexedPng png;
    // Only the first source is read, so `in.sources` must hold at least one path; the same holds
    // for palette, font and logo.
    const std::string path = in.sources[0].string();
    if (!platform::read_indexed_png(path, png, error)) return false;
    if (png.width != picture_width || png.height != picture_height) {
        error = path + ": the picture is " + size_of(png) + "; a .raw picture is " +
                std::to_string(picture_width) + "x" + std::to_string(picture_height);
        return false;
    }
    // A .raw is the bitmap's pixels with no header: exactly the PNG's rows.
    out.bytes = png.pixels;
    keep_drawn_colours(png, out);
    return true;
}

bool convert_palette(const ConversionInput& in, Converted& out, std::string& error) {
    platform::IndexedPng png;
    if (!platform::read_indexed_png(in.sources[0].string(), png, error)) return false;
    // Only the PNG's palette matters here; its pixels and size are ignored.
    out.bytes = pal_from_png_palette(png.palette);
    return true;
}

bool convert_sprites(const ConversionInput& in, Converted& out, std::string& error) {
    std::vector<Bitmap> sprites;
    sprites.reserve(in.sources.size());
    for (const std::filesystem::path& source : in.sources) {
        platform::IndexedPng png;
        if (!platform::read_indexed_png(source.string(), png, error)) return false;
        // Bitmap takes 16-bit sizes, so without this check the casts below would cut a 70000-wide
        // PNG to 4464.
        if (png.width > 0xFFFF || png.height > 0xFFFF) {
            error = source.string() + ": the sprite is " + size_of(png) +
                    "; a sprite is at most 65535x65535";
            return false;
        }
        Bitmap sprite(std::uint16_t(png.width), std::uint16_t(png.height));
        // A Bitmap whose pixels are null is taken as a failed allocation.
        if (!sprite.pixels) {
            error = source.string() + ": out of memory";
            return false;
        }
        std::copy(png.pixels.begin(), png.pixels.end(), sprite.pixels.get());
        sprites.push_back(std::move(sprite));
    }
    // The pointers are taken only after every push_back, so no later growth of `sprites` can move
    // the Bitmaps they point at; sprite_set_bytes gets them in source order.
    std::vector<const Bitmap*> pointers;
    for (const Bitmap& s : sprites)
        pointers.push_back(&s);
    out.bytes = sprite_set_bytes(pointers);
    return true;
}

bool convert_font(const ConversionInput& in, Converted& out, std::string& error) {
    return font_from_source_file(in.sources[0], out.bytes, error);
}

bool convert_logo(const ConversionInput& in, Converted& out, std::string& error) {
    platform::IndexedPng png;
    const std::string path = in.sources[0].string();
    if (!platform::read_indexed_png(path, png, error)) return false;
    if (!logo_bytes(png.width, png.height, png.pixels, out.bytes, error)) {
        // logo_bytes' own message, which names no file, gets the path in front.
        error = path + ": " + error;
        return false;
    }
    keep_drawn_colours(png, out);
    return true;
}

} // namespace qvtools
