/*
 * Tests Bitmap's loaders, blits, content width and byte writers against small hand-built pictures.
 * make, at and pixels_of build and read bitmaps row-major, so an expected picture can be written
 * as a formula of x and y. Loader tests feed a MemoryStream and check its position and read count
 * as well as the pixels, so that unread trailing bytes are part of the contract. expected_copy is
 * a pixel-by-pixel model of a clipped rectangle copy that the blit tests compare the real blits
 * with. The huge-claim test brackets one load with allocation_probe start and stop, so only that
 * load's requests count.
 */
#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "allocation_probe.h"
#include "gfx/bitmap.h"
#include "memory_stream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies exactly pixel_count bytes, so a bitmap's size and its contents are compared together in
// one vector.
Bytes pixels_of(const Bitmap& b) {
    return Bytes(b.pixels.get(), b.pixels.get() + b.pixel_count);
}

// A w x h bitmap whose pixels come from f(x, y).
Bitmap make(std::uint16_t w, std::uint16_t h, const std::function<int(int, int)>& f) {
    // Pixels are stored row-major: in a 4 wide bitmap, (3, 2) is index 2 * 4 + 3 = 11. f's result
    // is cut to a byte, so 256 would store 0.
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.pixels[std::size_t(y * w + x)] = std::uint8_t(f(x, y));
    return b;
}

// Reads with the bitmap's own width and no bounds check: callers keep x and y inside.
int at(const Bitmap& b, int x, int y) {
    return b.pixels[std::size_t(y * b.width + x)];
}

} // namespace

TEST(Bitmap, SizedBitmapIsZeroedAndLoadRawConsumesExactlyItsPixels) {
    Bitmap picture(320, 200);
    EXPECT_EQ(picture.kind, Indexed8);
    EXPECT_EQ(picture.pixel_count, 64000u);
    EXPECT_EQ(pixels_of(picture), Bytes(64000, 0));

    // 64010 bytes, ten more than the picture holds; iota on bytes wraps past 255. Position 64000
    // with one read shows load_raw takes the whole picture in a single read and leaves the rest of
    // the stream alone.
    Bytes raw(64010);
    std::iota(raw.begin(), raw.end(), 0);
    MemoryStream in(raw);
    EXPECT_EQ(load_raw(picture, &in), &in);
    EXPECT_EQ(in.position, 64000u);
    EXPECT_EQ(in.reads, 1);
    EXPECT_EQ(pixels_of(picture), Bytes(raw.begin(), raw.begin() + 64000));
    EXPECT_EQ(picture.width, 320);
    EXPECT_EQ(picture.height, 200);
}

TEST(Bitmap, LoadRawFromAShortStreamZeroesWhatDidNotCome) {
    // The 4x4 bitmap is filled with 0xAA first, so any pixel the loader failed to zero would show
    // 0xAA. With 10 delivered, pixels 0 to 9 are 7 and pixels 10 to 15 are 0.
    for (std::size_t delivered : {0u, 1u, 10u, 15u}) {
        Bitmap b = make(4, 4, [](int, int) { return 0xAA; });
        MemoryStream in(Bytes(delivered, 7));
        load_raw(b, &in);
        Bytes expected(16, 0);
        std::fill_n(expected.begin(), delivered, 7);
        EXPECT_EQ(pixels_of(b), expected) << delivered << " bytes delivered";
    }
    // A null stream is handed back as null and still zeroes the picture.
    Bitmap b = make(2, 2, [](int, int) { return 5; });
    EXPECT_EQ(load_raw(b, nullptr), nullptr);
    EXPECT_EQ(pixels_of(b), Bytes(4, 0));
}

struct LoadCase {
    const char* name;
    Bytes stream;
    std::uint16_t width, height;
    Bytes pixels;
    std::size_t consumed;
};

TEST(Bitmap, LoadReadsLittleEndianSizesThenRowsAndZeroesWhatIsMissing) {
    // Layout: 16-bit little-endian width, then height, then the rows. In "3x2", 4 header bytes
    // plus 6 pixels make 10 consumed and the 99 stays. In "high bytes", 1, 1 reads as 257. In
    // "height cut short", the lone low byte 3 gives height 3, with all pixels zero.
    const LoadCase cases[] = {
        {"3x2", {3, 0, 2, 0, 1, 2, 3, 4, 5, 6, 99}, 3, 2, {1, 2, 3, 4, 5, 6}, 10},
        {"1x1", {1, 0, 1, 0, 255}, 1, 1, {255}, 5},
        {"0x0", {0, 0, 0, 0, 9}, 0, 0, {}, 4},
        {"0 wide", {0, 0, 5, 0, 9}, 0, 5, {}, 4},
        {"high bytes", {1, 1, 1, 0}, 257, 1, Bytes(257, 0), 4},
        {"pixels cut short", {3, 0, 2, 0, 1, 2, 3, 4}, 3, 2, {1, 2, 3, 4, 0, 0}, 8},
        {"height cut short", {2, 0, 3}, 2, 3, Bytes(6, 0), 3},
        {"nothing at all", {}, 0, 0, {}, 0},
    };
    for (const LoadCase& c : cases) {
        Bitmap b;
        MemoryStream in(c.stream);
        b.load(in);
        EXPECT_EQ(b.width, c.width) << c.name;
        EXPECT_EQ(b.height, c.height) << c.name;
        EXPECT_EQ(b.pixel_count, std::uint32_t(c.width) * c.height) << c.name;
        // A bitmap with no pixels is compared as empty without reading its pixel buffer.
        EXPECT_EQ(b.pixel_count ? pixels_of(b) : Bytes{}, c.pixels) << c.name;
        EXPECT_EQ(in.position, c.consumed) << c.name;
    }
}

TEST(Bitmap, SecondLoadReplacesSizeAndPixels) {
    Bitmap b;
    // Two records back to back: 3x2 with six pixels, then 1x3 starting at byte 10.
    MemoryStream in({3, 0, 2, 0, 1, 2, 3, 4, 5, 6, 1, 0, 3, 0, 7, 8, 9});
    b.load(in);
    b.load(in);
    EXPECT_EQ(b.width, 1);
    EXPECT_EQ(b.height, 3);
    EXPECT_EQ(pixels_of(b), (Bytes{7, 8, 9}));
}

TEST(Bitmap, HugeSizeClaimAllocatesOnlyAboutWhatTheStreamDelivers) {
    struct Claim {
        std::uint16_t w, h;
        std::size_t delivered;
    };
    for (const Claim c : {Claim{65535, 65535, 0}, Claim{65535, 65535, 200000},
                          Claim{1000, 1000, 70001}, Claim{300, 1000, 300000}}) {
        // The claimed size is written little-endian, as load reads it.
        Bytes stream{std::uint8_t(c.w), std::uint8_t(c.w >> 8), std::uint8_t(c.h),
                     std::uint8_t(c.h >> 8)};
        for (std::size_t i = 0; i < c.delivered; ++i)
            stream.push_back(std::uint8_t(i % 251 + 1));
        MemoryStream in(stream);
        Bitmap b;
        allocation_probe::start();
        b.load(in);
        const std::size_t largest = allocation_probe::stop();
        const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h) + " with " +
                                 std::to_string(c.delivered);
        // Bound: twice the delivered bytes plus 64 KiB plus one row. A 65535x65535 claim with
        // nothing delivered may allocate no more than 0x10000 + 65535 bytes, far from the four
        // billion claimed.
        EXPECT_LE(largest, 2 * c.delivered + 0x10000 + c.w) << name;

        const std::size_t claimed = std::size_t(c.w) * c.h;
        // The full height when every claimed pixel came, else the rows the delivered bytes reach,
        // a partial row counted. 65535 wide with 200000 bytes gives (200000 + 65534) / 65535 = 4
        // rows; 1000 wide with 70001 gives 71; 300x1000 with 300000 gives all 1000.
        const std::size_t rows = c.delivered >= claimed ? c.h : (c.delivered + c.w - 1) / c.w;
        // With no rows the width is reported as 0 too.
        EXPECT_EQ(b.width, rows ? c.w : 0) << name;
        EXPECT_EQ(b.height, rows) << name;
        ASSERT_EQ(b.pixel_count, rows * c.w) << name;
        // Every pixel that came is in place; the rest of the last row is 0.
        for (std::size_t i = 0; i < b.pixel_count; ++i)
            ASSERT_EQ(b.pixels[i], i < c.delivered ? stream[4 + i] : 0) << name << " at " << i;
    }
}

TEST(Bitmap, TypedLoadAcceptsOnlyKindZero) {
    struct Case {
        Bytes stream;
        bool loads;
        const char* printed;
        std::size_t consumed;
    };
    // The first byte is the kind. Kind 0 is followed by the plain layout and all 7 bytes are read.
    // Any other kind prints the failure line and consumes only that byte. An empty stream prints
    // nothing and reads nothing.
    const Case cases[] = {
        {{0, 2, 0, 1, 0, 4, 5}, true, "", 7},
        {{1, 2, 0, 1, 0, 4, 5}, false, "failure...\n", 1},
        {{2, 0, 0, 0, 0}, false, "failure...\n", 1},
        {{255}, false, "failure...\n", 1},
        {{}, false, "", 0},
    };
    for (const Case& c : cases) {
        MemoryStream in(c.stream);
        testing::internal::CaptureStdout();
        std::unique_ptr<Bitmap> b = typed_load(in);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_EQ(b != nullptr, c.loads);
        EXPECT_EQ(in.position, c.consumed);
        if (b) {
            EXPECT_EQ(b->width, 2);
            EXPECT_EQ(b->height, 1);
            EXPECT_EQ(pixels_of(*b), (Bytes{4, 5}));
        }
    }
}

// For each blit, pixels move only when the other bitmap's kind is 0, and the receiver's own kind
// never matters.
TEST(Bitmap, EachBitmapBlitTestsTheOtherBitmapsKindOnly) {
    using Op = std::function<void(Bitmap & receiver, Bitmap & other)>;
    struct Case {
        const char* name;
        Op op;
        bool receiver_is_target;
    };
    const Case cases[] = {
        {"blit_to", [](Bitmap& r, Bitmap& o) { r.blit_to(o, 0, 0); }, false},
        {"blit_transparent_to", [](Bitmap& r, Bitmap& o) { r.blit_transparent_to(o, 0, 0); },
         false},
        {"blit_rect_from", [](Bitmap& r, Bitmap& o) { r.blit_rect_from(o, 0, 0, 2, 2, 0, 0); },
         true},
    };
    for (const Case& c : cases) {
        for (std::uint8_t other_kind : {0, 1, 255}) {
            for (std::uint8_t receiver_kind : {0, 1}) {
                Bitmap receiver = make(2, 2, [](int, int) { return 3; });
                Bitmap other = make(2, 2, [](int, int) { return 3; });
                // blit_rect_from copies into its receiver while the other two copy out of it, so
                // source and target are picked per case to keep the copy running from source to
                // target.
                Bitmap& source = c.receiver_is_target ? other : receiver;
                Bitmap& target = c.receiver_is_target ? receiver : other;
                // Source 9 against target 3 shows whether a copy happened.
                std::fill_n(source.pixels.get(), 4, 9);
                receiver.kind = receiver_kind;
                other.kind = other_kind;
                c.op(receiver, other);
                EXPECT_EQ(pixels_of(target), Bytes(4, other_kind == 0 ? 9 : 3))
                    << c.name << " other kind " << int(other_kind) << " receiver kind "
                    << int(receiver_kind);
            }
        }
    }
}

// Pixel value 0 leaves the target pixel unchanged. Every other value, 1 and 255 included, is
// copied.
TEST(Bitmap, TransparentBlitSkipsZeroAndCopiesEveryOtherValue) {
    Bitmap target = make(4, 3, [](int x, int y) { return 100 + y * 4 + x; });
    const Bitmap clear = make(2, 2, [](int, int) { return 0; });
    clear.blit_transparent_to(target, 1, 1);
    EXPECT_EQ(pixels_of(target),
              pixels_of(make(4, 3, [](int x, int y) { return 100 + y * 4 + x; })));

    // The pattern is 0 at (0,0) and (1,1), 255 at (1,0) and 1 at (0,1).
    const Bitmap spots = make(2, 2, [](int x, int y) { return x == y ? 0 : (x ? 255 : 1); });
    spots.blit_transparent_to(target, 2, 1);
    EXPECT_EQ(at(target, 2, 1), 100 + 4 + 2); // 0 left the pixel
    EXPECT_EQ(at(target, 3, 1), 255);
    EXPECT_EQ(at(target, 2, 2), 1);
    EXPECT_EQ(at(target, 3, 2), 100 + 8 + 3);
}

TEST(Bitmap, ContentWidthSpansFirstToLastNonEmptyColumn) {
    struct Case {
        const char* name;
        std::uint16_t w, h;
        std::vector<int> columns; // columns holding a non-zero pixel
        std::uint16_t expected;
    };
    // The width spans the first to the last used column inclusive: columns 2 and 5 give 5 - 2 + 1
    // = 4.
    const Case cases[] = {
        {"all zero", 8, 3, {}, 0},
        {"column 0 only", 8, 3, {0}, 1},
        {"columns 2 and 5", 8, 3, {2, 5}, 4},
        {"last column only", 8, 3, {7}, 1},
        {"every column", 5, 1, {0, 1, 2, 3, 4}, 5},
        {"no columns", 0, 4, {}, 0},
        {"no rows", 6, 0, {}, 0},
    };
    for (const Case& c : cases) {
        Bitmap b(c.w, c.h);
        for (int column : c.columns)
            b.pixels[std::size_t((c.h - 1) * c.w + column)] = 1; // bottom row only
        EXPECT_EQ(b.content_width(), c.expected) << c.name;
    }
}

// What a cut rectangle copy must leave: each target pixel inside both the
// destination rectangle and the target gets the source pixel that maps onto
// it, if that lies inside the source; every other pixel stays.
Bitmap expected_copy(const Bitmap& src, int sx, int sy, int w, int h, const Bitmap& dst, int dx,
                     int dy, bool transparent) {
    // The model starts from an unchanged copy of the target and overwrites only the pixels a
    // clipped copy reaches.
    Bitmap out = make(dst.width, dst.height, [&](int x, int y) { return at(dst, x, y); });
    for (int y = 0; y < dst.height; ++y)
        for (int x = 0; x < dst.width; ++x) {
            // i and j are the offset inside the destination rectangle; u and v are the source
            // pixel that lands there.
            const int i = x - dx, j = y - dy;
            const int u = sx + i, v = sy + j;
            if (i < 0 || j < 0 || i >= w || j >= h) continue;
            if (u < 0 || v < 0 || u >= src.width || v >= src.height) continue;
            if (transparent && at(src, u, v) == 0) continue;
            out.pixels[std::size_t(y * dst.width + x)] = std::uint8_t(at(src, u, v));
        }
    return out;
}

TEST(Bitmap, BlitsKeepInsideBothBitmaps) {
    // Pixels where (x + y) % 3 is 0 are 0, so the transparent and opaque runs give different
    // results.
    const Bitmap source = make(5, 4, [](int x, int y) { return (x + y) % 3 ? 10 + y * 5 + x : 0; });
    struct Place {
        int x, y;
    };
    // Places reach past the target's right and bottom edges, lie wholly outside it, and go as far
    // as the largest 16-bit offset.
    for (const Place p : {Place{0, 0}, Place{2, 1}, Place{4, 3}, Place{5, 2}, Place{7, 0},
                          Place{0, 6}, Place{65535, 65535}}) {
        for (bool transparent : {false, true}) {
            Bitmap target = make(7, 6, [](int x, int y) { return 200 + y * 7 + x; });
            const Bitmap expected =
                expected_copy(source, 0, 0, 5, 4, target, p.x, p.y, transparent);
            if (transparent)
                source.blit_transparent_to(target, std::uint16_t(p.x), std::uint16_t(p.y));
            else
                source.blit_to(target, std::uint16_t(p.x), std::uint16_t(p.y));
            EXPECT_EQ(pixels_of(target), pixels_of(expected))
                << "at " << p.x << "," << p.y << (transparent ? " transparent" : " opaque");
        }
    }
}

TEST(Bitmap, BlitRectFromCopiesTheRectangleAndKeepsInsideBoth) {
    const Bitmap source = make(6, 5, [](int x, int y) { return 1 + y * 6 + x; });
    struct Case {
        int sx, sy, w, h, dx, dy;
    };
    // The last case starts at the smallest int with width the largest int, so the rectangle ends
    // at column -1 and the model expects nothing copied.
    const Case cases[] = {
        {1, 1, 3, 2, 2, 1},   // inside both
        {0, 0, 6, 5, 0, 0},   // the whole source
        {1, 1, 3, 0, 0, 0},   // h 0 copies nothing
        {1, 1, 3, -4, 0, 0},  // nor does a negative h
        {1, 1, 0, 3, 0, 0},   // nor w 0
        {4, 3, 5, 5, 0, 0},   // past the source's right and bottom
        {-2, -1, 4, 4, 1, 1}, // left of and above the source
        {0, 0, 6, 5, 5, 4},   // past the target's edges
        {7, 0, 2, 2, 0, 0},   // entirely outside the source
        {0, 0, 2, 2, 9, 0},   // entirely outside the target
        {-2147483647 - 1, 0, 2147483647, 2, 0, 0},
    };
    for (const Case& c : cases) {
        Bitmap target = make(7, 6, [](int x, int y) { return 100 + y * 7 + x; });
        const Bitmap expected =
            expected_copy(source, c.sx, c.sy, c.w, c.h, target, c.dx, c.dy, false);
        target.blit_rect_from(source, c.sx, c.sy, c.w, c.h, std::uint16_t(c.dx),
                              std::uint16_t(c.dy));
        EXPECT_EQ(pixels_of(target), pixels_of(expected))
            << c.sx << "," << c.sy << " " << c.w << "x" << c.h << " to " << c.dx << "," << c.dy;
    }
}

// An empty bitmap as source or target copies nothing, and its content width is 0.
TEST(Bitmap, EmptyBitmapsTakePartInNothing) {
    Bitmap empty;
    Bitmap target = make(3, 3, [](int, int) { return 4; });
    empty.blit_to(target, 0, 0);
    empty.blit_transparent_to(target, 0, 0);
    target.blit_rect_from(empty, 0, 0, 3, 3, 0, 0);
    empty.blit_rect_from(target, 0, 0, 3, 3, 0, 0);
    EXPECT_EQ(pixels_of(target), Bytes(9, 4));
    EXPECT_EQ(empty.content_width(), 0);
}

TEST(Bitmap, WrittenBytesAreTheLayoutsTheLoadersRead) {
    const Bitmap b = make(3, 2, [](int x, int y) { return 1 + y * 3 + x; });
    const Bytes plain = bitmap_bytes(b);
    EXPECT_EQ(plain, (Bytes{3, 0, 2, 0, 1, 2, 3, 4, 5, 6}));
    // The typed form is the plain layout behind a kind byte of 0.
    EXPECT_EQ(typed_bitmap_bytes(b), Bytes{0} + plain);

    // Both records back to back: reaching the end after reading them in order shows that each
    // loader consumed exactly its own record.
    MemoryStream in(typed_bitmap_bytes(b) + plain);
    std::unique_ptr<Bitmap> typed = typed_load(in);
    ASSERT_TRUE(typed);
    Bitmap again;
    again.load(in);
    EXPECT_EQ(pixels_of(*typed), pixels_of(b));
    EXPECT_EQ(pixels_of(again), pixels_of(b));
    EXPECT_TRUE(in.at_end());
}
