/*
 * Checks how SpriteSet reads a stored set of sprites and how sprite_set_bytes writes one. The
 * layout these tests pin down is a 16-bit little-endian count, then for each sprite a kind byte (0
 * here), a 16-bit little-endian width and height, and width times height pixel bytes. load takes a
 * stream pointer and load_set a reference; get hands out the bitmap at an index or null, and
 * destroy_sprites frees them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gfx/bitmap.h"
#include "gfx/sprite_set.h"
#include "memory_stream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies all pixel_count bytes so whole pictures compare in one EXPECT_EQ.
Bytes pixels_of(const Bitmap& b) {
    return Bytes(b.pixels.get(), b.pixels.get() + b.pixel_count);
}

// Two sprites, 2 x 1 and 1 x 3: 2 + (5 + 2) + (5 + 3) bytes.
const Bytes two_sprites = {2, 0, 0, 2, 0, 1, 0, 10, 11, 0, 1, 0, 3, 0, 20, 21, 22};

} // namespace

// A count of 0 ends the read after two bytes, so the trailing 9 stays unread and no array is made.
TEST(SpriteSet, TwoBytesOfZeroGiveAnEmptySetWithoutArray) {
    MemoryStream in({0, 0, 9});
    SpriteSet set;
    EXPECT_EQ(set.load(&in), &in);
    EXPECT_EQ(set.count, 0);
    EXPECT_FALSE(set.sprites);
    EXPECT_EQ(in.position, 2u);
    EXPECT_EQ(set.get(0), nullptr);
}

TEST(SpriteSet, SeventeenByteSetHoldsTwoSpritesBackToBack) {
    ASSERT_EQ(two_sprites.size(), 17u);
    // The trailing 99 shows that load_set stops right after the second sprite's last pixel, at
    // byte 17.
    MemoryStream in(two_sprites + Bytes{99});
    SpriteSet set;
    EXPECT_EQ(&set.load_set(in), &set);
    EXPECT_EQ(in.position, 17u);
    ASSERT_EQ(set.count, 2);
    Bitmap* a = set.get(0);
    Bitmap* b = set.get(1);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->width, 2);
    EXPECT_EQ(a->height, 1);
    EXPECT_EQ(pixels_of(*a), (Bytes{10, 11}));
    EXPECT_EQ(b->width, 1);
    EXPECT_EQ(b->height, 3);
    EXPECT_EQ(pixels_of(*b), (Bytes{20, 21, 22}));
    set.destroy_sprites();
    EXPECT_EQ(set.get(0), nullptr);
}

// The set's end leaves its bitmaps alive, so each one taken from get is freed here by a
// unique_ptr.
TEST(SpriteSet, SpritesOutliveTheirSet) {
    std::unique_ptr<Bitmap> kept;
    {
        MemoryStream in(two_sprites);
        SpriteSet set;
        set.load(&in);
        kept.reset(set.get(1));
        std::unique_ptr<Bitmap> other(set.get(0));
    }
    EXPECT_EQ(pixels_of(*kept), (Bytes{20, 21, 22}));
}

TEST(SpriteSet, GetGivesNoBitmapOutsideTheSetOrAtARejectedSprite) {
    // Sprite 1 has kind 3: rejected after its kind byte, and sprite 2 is read
    // from the byte right behind it, so the 1 x 1 bitmap that was meant to be
    // sprite 1 becomes sprite 2.
    const Bytes stream = {3, 0, 0, 1, 0, 1, 0, 5, 3, 0, 1, 0, 1, 0, 6};
    MemoryStream in(stream);
    SpriteSet set;
    // The rejected kind prints one line to standard output, which is captured to check it.
    testing::internal::CaptureStdout();
    set.load(&in);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "failure...\n");
    ASSERT_EQ(set.count, 3);
    ASSERT_TRUE(set.get(0));
    EXPECT_EQ(pixels_of(*set.get(0)), Bytes{5});
    EXPECT_EQ(set.get(1), nullptr);
    ASSERT_TRUE(set.get(2));
    EXPECT_EQ(pixels_of(*set.get(2)), Bytes{6});
    EXPECT_EQ(in.position, stream.size());
    // Indices below zero, at or past the count of 3, and beyond the 16-bit range all give null.
    for (int index : {-1, 3, 4, 32767, -32768, 1 << 20})
        EXPECT_EQ(set.get(index), nullptr) << index;
    set.destroy_sprites();
}

TEST(SpriteSet, StreamsThatFallShortOrClaimTooMuchGiveNoSprites) {
    struct Case {
        const char* name;
        Bytes stream;
        std::int16_t count;
        int present; // sprites at the head that exist
    };
    // Count bytes 0x00 0x80 read as -32768 and 0xFF 0xFF as -1, and both leave count 0. A stream
    // that ends early keeps the stated count but holds only the sprites read before it ran out.
    const Case cases[] = {
        {"count above 32767", {0x00, 0x80, 0, 1, 0, 1, 0, 7}, 0, 0},
        {"count 65535", {0xFF, 0xFF, 0, 1, 0, 1, 0, 7}, 0, 0},
        {"one of three delivered", {3, 0, 0, 1, 0, 1, 0, 7}, 3, 1},
        {"nothing after the count", {2, 0}, 2, 0},
        {"no count at all", {}, 0, 0},
    };
    for (const Case& c : cases) {
        MemoryStream in(c.stream);
        SpriteSet set;
        set.load(&in);
        EXPECT_EQ(set.count, c.count) << c.name;
        for (int i = 0; i < set.count; ++i)
            EXPECT_EQ(set.get(i) != nullptr, i < c.present) << c.name << " sprite " << i;
        set.destroy_sprites();
    }
    SpriteSet set;
    EXPECT_EQ(set.load(nullptr), nullptr);
    EXPECT_EQ(set.count, 0);
}

TEST(SpriteSet, WrittenSetIsTheLayoutLoadReads) {
    Bitmap a(2, 1), b(1, 3);
    a.pixels[0] = 10, a.pixels[1] = 11;
    b.pixels[0] = 20, b.pixels[1] = 21, b.pixels[2] = 22;
    // Writing the bitmaps of the first tests gives the same 17 bytes that load reads.
    EXPECT_EQ(sprite_set_bytes({&a, &b}), two_sprites);
    // An empty position keeps the numbers of the sprites behind it.
    EXPECT_EQ(sprite_set_bytes({nullptr, &a}), (Bytes{2, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 10, 11}));
    // An empty list is just the zero count.
    EXPECT_EQ(sprite_set_bytes({}), (Bytes{0, 0}));
}
