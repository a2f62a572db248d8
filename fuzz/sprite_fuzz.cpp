// Any bytes as a sprite set (.spc), every sprite then drawn into a page near
// its edges.  The count and the sprites given must agree.
#include <cstdint>

#include "fuzz/fuzz_input.h"
#include "gfx/bitmap.h"
#include "gfx/sprite_set.h"
#include "res/memory_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SpriteSet set;
    IFILE* stream = new IMEMFILE(data, static_cast<std::uint32_t>(size));
    delete set.load(stream);
    if (set.count < 0 || (set.count > 0) != static_cast<bool>(set.sprites)) fuzz::broken();
    if (set.get(-1) != nullptr || set.get(set.count) != nullptr) fuzz::broken();
    Bitmap page(320, 200);
    for (int i = 0; i < set.count; ++i) {
        const Bitmap* sprite = set.get(i);
        if (sprite == nullptr) continue;
        if (sprite->pixel_count != std::uint32_t(sprite->width) * sprite->height) fuzz::broken();
        sprite->blit_transparent_to(page, std::uint16_t(i * 7 % 330), std::uint16_t(i * 3 % 210));
    }
    set.destroy_sprites();
    return 0;
}
