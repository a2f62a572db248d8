// Something images can be drawn on, with pixel memory of its own.  The only
// one is the mode 13h display (Screen); the pixel work of drawing a Bitmap is
// done here because only the surface knows its memory layout.
#pragma once

#include <cstdint>

class Bitmap;

class Surface {
  public:
    Surface(std::uint16_t width, std::uint16_t height, std::uint8_t kind)
        : kind(kind), height(height), width(width) {}
    virtual ~Surface() = default;

    // Slot order: destructor, draw, grab, draw_transparent, wait_retrace.
    virtual void draw(const Bitmap& bitmap, std::uint16_t x, std::uint16_t y) = 0;
    virtual void grab(Bitmap& bitmap, std::uint16_t x, std::uint16_t y) = 0;
    virtual void draw_transparent(const Bitmap& bitmap, std::uint16_t x, std::uint16_t y) = 0;
    virtual void wait_retrace() = 0;

    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // Height before width: the reverse of Image.
    std::uint8_t kind;
    std::uint16_t height;
    std::uint16_t width; // also the distance in bytes from one row to the next
    std::uint8_t* base = nullptr;
};
