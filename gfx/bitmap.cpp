/*
 * Loads, saves and copies 8-bit indexed bitmaps. A Bitmap keeps its pixel buffer with pixel_count
 * beside it, and each blit goes through blit::area_of, which counts only the rows the buffer
 * really holds, and then blit::copy, which cuts the rectangle to both areas. The base Image
 * forwards drawing and grabbing to the Surface only when the object is a Bitmap. put_bitmap writes
 * one layout to either a stream or a byte vector, and typed_load and typed_bitmap_bytes put a
 * leading kind byte before it.
 */
#include "gfx/bitmap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "gfx/blit.h"
#include "gfx/surface.h"
#include "gfx/writer.h"
#include "res/ifile.h"

namespace {

// Pixels are read in pieces of at most this many bytes once a size claim goes
// beyond it, so that a damaged header cannot make us allocate more than about
// twice what its stream really delivers.  A full 320x200 picture is one piece.
constexpr std::uint32_t load_piece = 0x10000;

// The trailing () value-initialises, so the buffer is all 0; nothrow yields null instead of
// throwing, and every caller tests for that.
std::unique_ptr<std::uint8_t[]> zeroed(std::size_t n) {
    return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[n]());
}

// Bytes the stream does not deliver stay 0, so a short stream reads as 0 or as the low byte alone.
std::uint16_t read_u16(IFILE& in) {
    std::uint8_t b[2] = {};
    in.read(b, 2);
    return std::uint16_t(b[0] | (b[1] << 8));
}

template <class Out> void put_bitmap(Out& out, const Bitmap& b) {
    writer::put_u16(out, b.width);
    writer::put_u16(out, b.height);
    if (b.pixels && b.pixel_count) out.write(b.pixels.get(), b.pixel_count);
}

} // namespace

// --- Image: the surface operations forward to the surface ------------------

void Image::draw_on(Surface& surface, std::uint16_t x, std::uint16_t y) const {
    // An Image that is not a Bitmap draws nothing here; the transparent and grab forms below
    // behave the same way.
    if (auto* b = dynamic_cast<const Bitmap*>(this)) surface.draw(*b, x, y);
}

void Image::blit_to(Bitmap&, std::uint16_t, std::uint16_t) const {}

void Image::draw_transparent_on(Surface& surface, std::uint16_t x, std::uint16_t y) const {
    if (auto* b = dynamic_cast<const Bitmap*>(this)) surface.draw_transparent(*b, x, y);
}

void Image::blit_transparent_to(Bitmap&, std::uint16_t, std::uint16_t) const {}

void Image::grab_from(Surface& surface, std::uint16_t x, std::uint16_t y) {
    if (auto* b = dynamic_cast<Bitmap*>(this)) surface.grab(*b, x, y);
}

// --- Bitmap -----------------------------------------------------------------

Bitmap::Bitmap(std::uint16_t w, std::uint16_t h) {
    // Two 16-bit sides cannot overflow 32 bits: 65535 x 65535 = 4294836225.
    const std::uint32_t n = std::uint32_t(w) * h;
    // A zero-area size such as 320 x 0 keeps its sides but gets no buffer and pixel_count 0.
    if (n == 0) {
        width = w, height = h;
        return;
    }
    pixels = zeroed(n);
    // On allocation failure width and height keep their default 0.
    if (!pixels) return;
    width = w, height = h, pixel_count = n;
}

Bitmap::Bitmap(Bitmap&& other) noexcept {
    *this = std::move(other);
}

// Image's own move is protected, so the fields are copied by hand; the source keeps its kind. The
// move constructor runs this on a freshly built object, so no old buffer is released there.
Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
    if (this == &other) return *this;
    kind = other.kind, width = other.width, height = other.height;
    pixel_count = other.pixel_count;
    pixels = std::move(other.pixels);
    other.width = other.height = 0;
    other.pixel_count = 0;
    return *this;
}

void Bitmap::load(IFILE& in) {
    const std::uint16_t w = read_u16(in);
    const std::uint16_t h = read_u16(in);
    std::uint32_t want = std::uint32_t(w) * h;
    // The old buffer is dropped before any allocation, so every failing path below leaves no
    // pixels and pixel_count 0.
    pixels.reset();
    width = w, height = h, pixel_count = 0;
    if (want == 0) return;

    // fail also zeroes the sides, so a failed load is a 0 x 0 bitmap.
    auto fail = [this] { width = height = 0; };
    if (want <= load_piece) {
        auto buf = zeroed(want);
        if (!buf) return fail();
        in.read(buf.get(), want); // what does not come stays 0
        pixels = std::move(buf);
        pixel_count = want;
        return;
    }

    // A large claim: the buffer grows only as the stream fills it.
    std::uint32_t capacity = load_piece, got = 0;
    auto buf = zeroed(capacity);
    if (!buf) return fail();
    // Each pass fills the rest of the buffer. A short read ends the loop; otherwise the buffer
    // doubles, capped at want. With want 300000, capacity goes 65536, 131072, 262144, 300000.
    for (;;) {
        const std::uint32_t asked = capacity - got;
        // min guards against a read that reports more bytes than it was asked for.
        const std::uint32_t came = std::min(in.read(buf.get() + got, asked), asked);
        got += came;
        if (came < asked || got == want) break;
        const auto next = std::uint32_t(std::min<std::uint64_t>(std::uint64_t(capacity) * 2, want));
        auto bigger = zeroed(next);
        if (!bigger) return fail();
        std::memcpy(bigger.get(), buf.get(), got);
        buf = std::move(bigger);
        capacity = next;
    }
    if (got < want) {
        // The stream ended early: keep the rows that arrived, the last one
        // completed with 0.
        const std::uint32_t rows = (got + w - 1) / w;
        // Rows round up. With w 1000 and got 131050, rows is 132 and keep is 132000, beyond the
        // 131072 capacity, so a buffer of exactly keep is made. got 0 gives keep 0 and a failed
        // load.
        const std::uint32_t keep = rows * w;
        if (keep == 0) return fail();
        if (keep > capacity) {
            auto exact = zeroed(keep);
            if (!exact) return fail();
            std::memcpy(exact.get(), buf.get(), got);
            buf = std::move(exact);
        }
        // rows never exceeds h here, because got < want = w x h.
        height = std::uint16_t(rows);
        want = keep;
    }
    pixels = std::move(buf);
    pixel_count = want;
}

void Bitmap::save(IDOSOFILE& out) const {
    put_bitmap(out, *this);
}

void Bitmap::blit_to(Bitmap& target, std::uint16_t x, std::uint16_t y) const {
    // Only the target's kind is tested; area_of limits both sides to the rows their buffers hold.
    if (target.kind != Indexed8) return;
    blit::copy(blit::area_of(*this), 0, 0, blit::area_of(target), x, y, width, height, false);
}

void Bitmap::blit_transparent_to(Bitmap& target, std::uint16_t x, std::uint16_t y) const {
    if (target.kind != Indexed8) return;
    blit::copy(blit::area_of(*this), 0, 0, blit::area_of(target), x, y, width, height, true);
}

void Bitmap::blit_rect_from(const Bitmap& source, std::int32_t sx, std::int32_t sy, std::int32_t w,
                            std::int32_t h, std::uint16_t dx, std::uint16_t dy) {
    // Only the source's kind is tested. The signed source corner may lie left of or above the
    // source; copy then moves both corners right or down alike.
    if (source.kind != Indexed8) return;
    blit::copy(blit::area_of(source), sx, sy, blit::area_of(*this), dx, dy, w, h, false);
}

std::uint16_t Bitmap::content_width() const {
    const blit::Area a = blit::area_of(*this);
    // A column is empty when every row holds 0 there. An area 0 wide or with 0 rows has only empty
    // columns and gives 0.
    auto empty = [&a](std::int64_t column) {
        for (std::int64_t r = 0; r < a.height; ++r)
            if (a.pixels[r * a.width + column] != 0) return false;
        return true;
    };
    std::int64_t left = 0;
    while (left < a.width && empty(left))
        ++left;
    if (left == a.width) return 0;
    std::int64_t right = a.width - 1;
    // right cannot pass left, because column left holds ink. Ink in columns 2 to 5 of an 8-wide
    // bitmap gives 5 - 2 + 1 = 4.
    while (right > 0 && empty(right))
        --right;
    return std::uint16_t(right - left + 1);
}

// --- free operations --------------------------------------------------------

IFILE* load_raw(Bitmap& bitmap, IFILE* in) {
    // A bitmap without pixels reads nothing and returns the stream untouched, even a null one.
    if (!bitmap.pixels || bitmap.pixel_count == 0) return in;
    const std::uint32_t got = in ? in->read(bitmap.pixels.get(), bitmap.pixel_count) : 0;
    // A short or null stream leaves the tail zeroed, so no bytes of an earlier picture remain.
    if (got < bitmap.pixel_count)
        std::memset(bitmap.pixels.get() + got, 0, bitmap.pixel_count - got);
    return in;
}

std::unique_ptr<Bitmap> typed_load(IFILE& in) {
    std::uint8_t kind = 0;
    if (in.read(&kind, 1) != 1) return nullptr;
    if (kind != Indexed8) {
        std::fputs("failure...\n", stdout);
        return nullptr;
    }
    // The bitmap is returned even when load leaves it empty, so a non-null result can still be 0 x
    // 0.
    auto bitmap = std::make_unique<Bitmap>();
    bitmap->load(in);
    return bitmap;
}

void typed_save(const Image& image, IDOSOFILE& out) {
    std::fputs("typed_save\n", stdout);
    if (image.kind == Indexed8) std::fputs("Indexed8\n", stdout);
    // The kind byte goes first, the layout typed_load reads.
    out.write(&image.kind, 1);
    image.save(out);
}

std::vector<std::uint8_t> bitmap_bytes(const Bitmap& bitmap) {
    std::vector<std::uint8_t> v;
    writer::Bytes out{v};
    put_bitmap(out, bitmap);
    return v;
}

std::vector<std::uint8_t> typed_bitmap_bytes(const Bitmap& bitmap) {
    // The vector starts with the kind byte, giving the typed_load layout without typed_save's
    // printing.
    std::vector<std::uint8_t> v{bitmap.kind};
    writer::Bytes out{v};
    put_bitmap(out, bitmap);
    return v;
}
