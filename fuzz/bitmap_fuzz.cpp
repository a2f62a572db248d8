// Any bytes as a bitmap (width, height, pixels), then drawn into and taken
// from a 320x200 page at a place the input chooses.  The size must agree with
// the pixels kept, and no draw may touch a byte outside either image.
#include <cstdint>

#include "fuzz/fuzz_input.h"
#include "gfx/bitmap.h"
#include "res/memory_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in{data, size};
    const std::uint16_t x = in.u16();
    const std::uint16_t y = in.u16();
    IMEMFILE stream(in.data, static_cast<std::uint32_t>(in.size));
    Bitmap bitmap;
    bitmap.load(stream);
    if (bitmap.pixel_count != std::uint32_t(bitmap.width) * bitmap.height) fuzz::broken();
    if ((bitmap.pixel_count != 0) != static_cast<bool>(bitmap.pixels)) fuzz::broken();
    Bitmap page(320, 200);
    bitmap.blit_to(page, x, y);
    bitmap.blit_transparent_to(page, x, y);
    bitmap.blit_rect_from(page, std::int16_t(x), std::int16_t(y), 320, 200, y, x);
    bitmap.content_width();
    return 0;
}
