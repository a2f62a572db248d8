// The mask-ordered dissolve: a new picture replaces the screen a few mask
// colours at a time, one group per retrace, in the order the mask picture
// "f.raw" draws.  The mask is analysed once into a list of pixel offsets per
// colour, so a step is a plain copy loop.  The palette is not touched.  The
// text viewer dissolves its first page in and the menu picture back.
//
// Mask, picture and screen are all 320x200 with rows of 320 bytes: an offset
// y * 320 + x indexes the picture's pixels and mode 13h display memory alike.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/machine/vga.h"

class Bitmap;
class IFILE;

struct WipeList {
    std::uint32_t count = 0;
    // count offsets y * 320 + x, column by column from the left, each column
    // top to bottom.  Points into the table's storage.
    std::uint32_t* offsets = nullptr;
};

struct WipeTable {
    static constexpr std::int32_t colours = 256;
    static constexpr std::int32_t width = platform::linear256_width;
    static constexpr std::int32_t height = platform::linear256_height;

    WipeList lists[colours]; // indexed by mask colour
    // The offsets of every list, list after list: one allocation of 64000.
    std::unique_ptr<std::uint32_t[]> storage;
};

// The table for a mask of width x height pixels.
std::unique_ptr<WipeTable> make_wipe_table(const std::uint8_t* mask);

// Reads the mask's raw pixels from the stream (the caller opens and destroys
// it), builds the table and makes it the show's wipe_table; the table lives
// until the program ends.  Returns it.
const WipeTable* build_wipe_table(IFILE* stream);

// The order in which a dissolve walks the mask colours.
enum class DissolveOrder { ascending, descending };

// Reveals a 320x200 picture in the given colour order, n colours per retrace
// of the screen: always ceil(256 / n) retraces, empty groups included.  n
// below 1 counts as 1; a picture of another size is not shown.
void dissolve(const WipeTable& table, const Bitmap& picture, std::int32_t n, DissolveOrder order);
// Colour order 0..255, and 255..0.
void dissolve_ascending(const WipeTable& table, const Bitmap& picture, std::int32_t n);
void dissolve_descending(const WipeTable& table, const Bitmap& picture, std::int32_t n);

// Stores the listed pixels of the picture straight into display memory.
void copy_colour_pixels(const WipeList& list, const std::uint8_t* pixels);
