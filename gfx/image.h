// An image of 8-bit palette indices that can draw itself on a Surface, into a
// Bitmap, fill itself from either, and read and write itself.
#pragma once

#include <cstdint>

class IFILE;
class IDOSOFILE;
class Surface;
class Bitmap;

// The one pixel format: one byte per pixel, a palette index.
constexpr std::uint8_t Indexed8 = 0;

class Image {
  public:
    Image() = default;
    virtual ~Image() = default;

    // Slot order: destructor, load, save, draw_on, blit_to,
    // draw_transparent_on, blit_transparent_to, grab_from, blit_rect_from,
    // content_width.
    virtual void load(IFILE& in) = 0;
    virtual void save(IDOSOFILE& out) const = 0;
    // The surface operations do the pixel work (and the kind test).
    virtual void draw_on(Surface& surface, std::uint16_t x, std::uint16_t y) const;
    virtual void blit_to(Bitmap& target, std::uint16_t x, std::uint16_t y) const;
    virtual void draw_transparent_on(Surface& surface, std::uint16_t x, std::uint16_t y) const;
    virtual void blit_transparent_to(Bitmap& target, std::uint16_t x, std::uint16_t y) const;
    virtual void grab_from(Surface& surface, std::uint16_t x, std::uint16_t y);
    virtual void blit_rect_from(const Bitmap& source, std::int32_t sx, std::int32_t sy,
                                std::int32_t w, std::int32_t h, std::uint16_t dx,
                                std::uint16_t dy) = 0;
    virtual std::uint16_t content_width() const = 0;

    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

  protected:
    Image(Image&&) = default;
    Image& operator=(Image&&) = default;

  public:
    std::uint8_t kind = Indexed8;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint32_t pixel_count = 0; // width x height
};
