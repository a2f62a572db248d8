/*
 * Dissolves a full-screen picture onto display memory. make_wipe_table sorts the 64000 mask pixels
 * into one offset list per mask colour, all stored in a single buffer. build_wipe_table loads the
 * mask and keeps the table in a static that the presentation also points at. dissolve then copies
 * the picture's pixels for n colours at a time, with one wait for the retrace before each group.
 */
#include "ui/dissolve.h"

#include "gfx/bitmap.h"
#include "gfx/screen.h"
#include "platform/machine/vga.h"
#include "ui/presentation.h"

namespace {

constexpr std::uint32_t mask_pixels = WipeTable::width * WipeTable::height;

// The show's one table; the presentation context points at it.
std::unique_ptr<WipeTable>& kept_table() {
    static std::unique_ptr<WipeTable> table;
    return table;
}

bool is_full_screen(const Bitmap& picture) {
    return picture.pixels && picture.width == WipeTable::width &&
           picture.height == WipeTable::height;
}

} // namespace

std::unique_ptr<WipeTable> make_wipe_table(const std::uint8_t* mask) {
    auto table = std::make_unique<WipeTable>();
    constexpr std::uint32_t w = WipeTable::width;
    constexpr std::uint32_t h = WipeTable::height;

    // The first pass counts the pixels of each colour, so that each list's share of the buffer is
    // known before any offset is stored.
    std::uint32_t counts[WipeTable::colours] = {};
    for (std::uint32_t i = 0; i < mask_pixels; ++i)
        ++counts[mask[i]];

    table->storage = std::make_unique<std::uint32_t[]>(mask_pixels);
    std::uint32_t* start = table->storage.get();
    // Each list starts where the previous one ends, and every count restarts at 0 in the second
    // pass. When a list is full, its count equals its share again.
    for (std::int32_t c = 0; c < WipeTable::colours; ++c) {
        table->lists[c].offsets = start;
        start += counts[c];
    }
    // Column order: within one colour the pixels go column by column.
    for (std::uint32_t x = 0; x < w; ++x)
        for (std::uint32_t y = 0; y < h; ++y) {
            const std::uint32_t offset = y * w + x;
            WipeList& list = table->lists[mask[offset]];
            list.offsets[list.count++] = offset;
        }
    return table;
}

const WipeTable* build_wipe_table(IFILE* stream) {
    Bitmap mask(WipeTable::width, WipeTable::height);
    load_raw(mask, stream);
    kept_table() = make_wipe_table(mask.pixels.get());
    presentation().wipe_table = kept_table().get();
    return kept_table().get();
}

void copy_colour_pixels(const WipeList& list, const std::uint8_t* pixels) {
    std::uint8_t* display = platform::display_memory();
    const std::uint32_t* offsets = list.offsets;
    for (std::uint32_t i = 0; i < list.count; ++i)
        display[offsets[i]] = pixels[offsets[i]];
}

void dissolve(const WipeTable& table, const Bitmap& picture, std::int32_t n, DissolveOrder order) {
    if (!is_full_screen(picture)) return;
    // Example: with n=100, the groups are colours 0-99, 100-199 and 200-255, giving 3 retraces. In
    // descending order the same groups run 255-156, 155-56 and 55-0.
    if (n < 1) n = 1;
    Screen& screen = *presentation().screen;
    // The k-th colour of the walk is k ascending, 255 - k descending.
    for (std::int64_t first = 0; first < WipeTable::colours; first += n) {
        screen.wait_retrace();
        for (std::int64_t k = first; k < first + n && k < WipeTable::colours; ++k) {
            const std::int64_t colour =
                order == DissolveOrder::ascending ? k : WipeTable::colours - 1 - k;
            copy_colour_pixels(table.lists[colour], picture.pixels.get());
        }
    }
}

void dissolve_ascending(const WipeTable& table, const Bitmap& picture, std::int32_t n) {
    dissolve(table, picture, n, DissolveOrder::ascending);
}

void dissolve_descending(const WipeTable& table, const Bitmap& picture, std::int32_t n) {
    dissolve(table, picture, n, DissolveOrder::descending);
}
