// The in-memory image: pixels in a buffer of its own, row-major, top row first.
//
// Every drawing operation is cut to what lies inside both images (and the
// surface): a call that reaches past an edge moves only the pixels inside,
// never a byte outside a buffer.  Calls that lie inside behave as a plain row
// walk, one block copy a row on the opaque paths.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/image.h"

class Bitmap : public Image {
  public:
    // Empty: 0 x 0, no pixels; filled by load.
    Bitmap() = default;
    // Sized, every pixel 0.  If the buffer cannot be had the bitmap stays empty.
    Bitmap(std::uint16_t width, std::uint16_t height);
    ~Bitmap() override = default;
    // Moving takes the buffer along and leaves the source empty.
    Bitmap(Bitmap&& other) noexcept;
    Bitmap& operator=(Bitmap&& other) noexcept;

    // Reads width, height (2 bytes each, little-endian) and the pixels,
    // replacing size and buffer.  Pixels the stream does not deliver are 0; a
    // size claim larger than one 64 KiB piece is believed only as far as the
    // stream backs it (see bitmap.cpp).
    void load(IFILE& in) override;
    // Writes width, height and the pixels: the layout load reads.
    void save(IDOSOFILE& out) const override;
    void blit_to(Bitmap& target, std::uint16_t x, std::uint16_t y) const override;
    void blit_transparent_to(Bitmap& target, std::uint16_t x, std::uint16_t y) const override;
    void blit_rect_from(const Bitmap& source, std::int32_t sx, std::int32_t sy, std::int32_t w,
                        std::int32_t h, std::uint16_t dx, std::uint16_t dy) override;
    // Width from the first to the last column holding a non-zero pixel; 0 if
    // there is none.  A glyph's advance is built from it.
    std::uint16_t content_width() const override;

    std::unique_ptr<std::uint8_t[]> pixels; // pixel_count bytes, or none
};

// Reads the bitmap's pixel_count bytes (a headerless .raw picture) in one read;
// bytes the stream does not deliver are 0.  Returns the stream so that the
// caller can destroy it in the same statement.  A null stream delivers nothing.
IFILE* load_raw(Bitmap& bitmap, IFILE* in);

// Reads a kind byte and, for Indexed8, a bitmap in the load layout.  Another
// kind prints "failure...\n" and gives no bitmap, having consumed that byte
// only.  A stream that delivers no kind byte at all gives no bitmap.
std::unique_ptr<Bitmap> typed_load(IFILE& in);

// Announces itself on standard output, writes the kind byte, then saves.
void typed_save(const Image& image, IDOSOFILE& out);

// The same layouts as byte vectors, for the tools that make content.
std::vector<std::uint8_t> bitmap_bytes(const Bitmap& bitmap);
std::vector<std::uint8_t> typed_bitmap_bytes(const Bitmap& bitmap);
