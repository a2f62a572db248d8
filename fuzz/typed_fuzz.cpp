// Any bytes as a typed bitmap (kind byte, then a bitmap): another kind gives
// no bitmap, having taken that one byte only.
#include <cstdint>

#include "fuzz/fuzz_input.h"
#include "gfx/bitmap.h"
#include "res/memory_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    IMEMFILE stream(data, static_cast<std::uint32_t>(size));
    const auto bitmap = typed_load(stream);
    if (size == 0 || data[0] != Indexed8) {
        if (bitmap || stream.pos != (size == 0 ? 0 : 1)) fuzz::broken();
        return 0;
    }
    if (!bitmap) fuzz::broken();
    if (bitmap->pixel_count != std::uint32_t(bitmap->width) * bitmap->height) fuzz::broken();
    Bitmap page(320, 200);
    bitmap->blit_transparent_to(page, 300, 190);
    return 0;
}
