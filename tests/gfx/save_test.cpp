// The writing direction through the plain-file output stream: what save,
// typed_save and a sprite set's save put in a file is what the loaders read.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfx/bitmap.h"
#include "gfx/sprite_set.h"
#include "memory_stream.h"
#include "res/dos_file.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads the whole file in binary mode so every byte comes back unchanged.
Bytes file_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The inner block ends the IDOSOFILE before the file is read back, and the TempDir outlives the
// read so the path still exists.
template <class Write> Bytes written(const char* name, Write write) {
    const qvtest::TempDir dir;
    const std::string path = dir.file(name);
    {
        IDOSOFILE out(path.c_str());
        write(out);
    }
    return file_bytes(path);
}

Bitmap sample() {
    Bitmap b(3, 2);
    for (std::uint32_t i = 0; i < b.pixel_count; ++i)
        b.pixels[i] = std::uint8_t(i + 1);
    return b;
}

} // namespace

TEST(Save, BitmapWritesTheLayoutLoadReads) {
    const Bitmap b = sample();
    const Bytes file = written("plain", [&](IDOSOFILE& out) { b.save(out); });
    // Width 3 and height 2 as two-byte little-endian values, then the six pixels row by row.
    EXPECT_EQ(file, (Bytes{3, 0, 2, 0, 1, 2, 3, 4, 5, 6}));
    MemoryStream in(file);
    Bitmap again;
    again.load(in);
    EXPECT_EQ(Bytes(again.pixels.get(), again.pixels.get() + 6), (Bytes{1, 2, 3, 4, 5, 6}));
}

TEST(Save, TypedSaveAnnouncesItselfAndWritesTheKindFirst) {
    const Bitmap b = sample();
    testing::internal::CaptureStdout();
    const Bytes file = written("typed", [&](IDOSOFILE& out) { typed_save(b, out); });
    // typed_save prints its own name and then the bitmap's kind name, each on its own line.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "typed_save\nIndexed8\n");
    EXPECT_EQ(file, typed_bitmap_bytes(b));
    MemoryStream in(file);
    EXPECT_TRUE(typed_load(in));
}

TEST(Save, SpriteSetWritesCountThenEachTypedSprite) {
    const Bitmap a = sample();
    Bitmap one(1, 1);
    one.pixels[0] = 9;
    MemoryStream in(sprite_set_bytes({&a, &one}));
    SpriteSet set;
    set.load(&in);
    testing::internal::CaptureStdout();
    const Bytes file = written("set", [&](IDOSOFILE& out) { set.save(out); });
    // Each of the two sprites goes through typed_save, so the announcement appears once per
    // sprite.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "typed_save\nIndexed8\ntyped_save\nIndexed8\n");
    EXPECT_EQ(file, sprite_set_bytes({&a, &one}));
    set.destroy_sprites();
}
