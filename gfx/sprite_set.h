// Numbered small images read from one .spc: a 2-byte count, then that many
// typed bitmaps back to back.  The set owns its pointer array only; the
// bitmaps outlive it (cursor, regions and buttons keep pointers to them).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class IFILE;
class IDOSOFILE;
class Bitmap;

class SpriteSet {
  public:
    SpriteSet() = default;
    ~SpriteSet() = default; // releases the array, not the bitmaps

    // Reads a .spc.  A sprite of another kind ("failure...\n") or one the
    // stream does not deliver is stored as no bitmap, and reading goes on with
    // the next byte.  A count above 32767 gives an empty set.  `load` returns
    // the stream, so that the caller can destroy it in the same statement (a
    // null stream delivers nothing); `load_set` returns the set.
    IFILE* load(IFILE* in);
    SpriteSet& load_set(IFILE& in);

    // The sprite at index, or none outside 0 to count - 1 or where the sprite
    // was rejected: callers that need a sprite check.
    Bitmap* get(int index) const;

    // Writes the count, then each sprite through typed_save; a position
    // without a sprite is written as an empty 0 x 0 bitmap, so that every
    // later sprite keeps its number.
    void save(IDOSOFILE& out) const;

    // Destroys every bitmap of the set, for an owner that knows nobody else
    // holds them; the positions then give no bitmap.
    void destroy_sprites();

    SpriteSet(const SpriteSet&) = delete;
    SpriteSet& operator=(const SpriteSet&) = delete;

    std::unique_ptr<Bitmap*[]> sprites; // count pointers, or none while empty
    std::int16_t count = 0;
};

// The .spc layout of the given sprites (at most 32767; an empty pointer is
// written as an empty bitmap), for the tools that make content.
std::vector<std::uint8_t> sprite_set_bytes(const std::vector<const Bitmap*>& sprites);
