/*
 * Reads, writes and frees a counted list of owned bitmap pointers. load_set reads a signed 16-bit
 * count and that many typed bitmaps, and get checks indices against it. save and sprite_set_bytes
 * write the same layout: save goes through typed_save, which prints to standard output, and
 * sprite_set_bytes goes through put_typed, which does not.
 */
#include "gfx/sprite_set.h"

#include <algorithm>

#include "gfx/bitmap.h"
#include "gfx/writer.h"
#include "res/ifile.h"

namespace {

// The largest count a signed 16-bit header holds.
constexpr std::size_t most_sprites = 32767;

// A typed bitmap without the announcement typed_save prints.
template <class Out> void put_typed(Out& out, const Bitmap* sprite) {
    if (!sprite) {
        // A missing sprite is written as an Indexed8 kind with a 0 x 0 bitmap; it reads back as an
        // empty Bitmap, not as null.
        const std::uint8_t empty[5] = {Indexed8, 0, 0, 0, 0};
        out.write(empty, 5);
        return;
    }
    const std::vector<std::uint8_t> bytes = typed_bitmap_bytes(*sprite);
    out.write(bytes.data(), std::uint32_t(bytes.size()));
}

} // namespace

IFILE* SpriteSet::load(IFILE* in) {
    if (in) {
        load_set(*in);
    } else {
        sprites.reset();
        count = 0;
    }
    return in;
}

SpriteSet& SpriteSet::load_set(IFILE& in) {
    std::uint8_t b[2] = {};
    in.read(b, 2);
    // A count that reads as negative, such as bytes FF FF, gives an empty set.
    const auto n = std::int16_t(b[0] | (b[1] << 8));
    sprites.reset();
    count = 0;
    if (n <= 0) return *this;
    sprites = std::make_unique<Bitmap*[]>(std::size_t(n)); // all none
    count = n;
    for (std::int16_t i = 0; i < n; ++i)
        sprites[i] = typed_load(in).release();
    return *this;
}

Bitmap* SpriteSet::get(int index) const {
    if (!sprites || index < 0 || index >= count) return nullptr;
    return sprites[index];
}

void SpriteSet::save(IDOSOFILE& out) const {
    const std::int16_t n = sprites ? std::max<std::int16_t>(count, 0) : 0;
    writer::put_u16(out, std::uint16_t(n));
    for (std::int16_t i = 0; i < n; ++i) {
        if (sprites[i]) {
            typed_save(*sprites[i], out);
        } else {
            put_typed(out, nullptr);
        }
    }
}

void SpriteSet::destroy_sprites() {
    for (std::int16_t i = 0; sprites && i < count; ++i) {
        // Each pointer is nulled, so a second call deletes nothing twice; the array and count
        // remain.
        delete sprites[i];
        sprites[i] = nullptr;
    }
}

std::vector<std::uint8_t> sprite_set_bytes(const std::vector<const Bitmap*>& sprites) {
    const std::size_t n = std::min(sprites.size(), most_sprites);
    std::vector<std::uint8_t> v;
    writer::Bytes out{v};
    writer::put_u16(out, std::uint16_t(n));
    for (std::size_t i = 0; i < n; ++i)
        put_typed(out, sprites[i]);
    return v;
}
