/*
 * Implements the build-time drawing kit. Colour maths and an 8x8 ordered-dither threshold feed
 * Ramp, which turns a level from 0 to 1 into a palette index. Picture holds 8-bit indices and a
 * 768-byte palette rounded to the DAC's 6-bit steps, and saves itself as an indexed PNG. Typeface
 * wraps one FreeType library and face and lays glyphs out into a Coverage, which grown and blurred
 * reshape. draw_title combines a text coverage, its grown outline and a blurred copy into shaded,
 * outlined and shadowed pixels. render, glyph and line_metrics use the face unchecked, so callers
 * test ok() first.
 */
#include "content/generators/art_kit.h"

#include <ft2build.h>
#include <png.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/files/png_file.h"

namespace art {

Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb hex(std::uint32_t v) {
    return {double((v >> 16) & 255) / 255.0, double((v >> 8) & 255) / 255.0,
            double(v & 255) / 255.0};
}

double clamp01(double v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

double smoothstep(double e0, double e1, double v) {
    double t = clamp01((v - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

double bayer(int x, int y) {
    static const int m[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                                {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                                {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                                {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
    // Adding 0.5 keeps every threshold strictly inside (0, 1), from 0.5/64 to 63.5/64, and the & 7
    // wraps any coordinate, negatives included, onto the 8x8 matrix.
    return (m[y & 7][x & 7] + 0.5) / 64.0;
}

std::uint8_t Ramp::at(double t, int x, int y) const {
    // With 16 entries and t = 0.5, level is 7.5: base is 7, and a pixel moves up to entry 8 where
    // its threshold is below 0.5, which is half of the 64 cells.
    double level = clamp01(t) * (count - 1);
    int base = int(std::floor(level));
    // At t = 1 the level sits on the last entry, so returning here keeps ++base from stepping past
    // the ramp; with count 1 every t lands here.
    if (base >= count - 1) return std::uint8_t(first + count - 1);
    if (level - base > bayer(x, y)) ++base;
    return std::uint8_t(first + base);
}

std::uint8_t Ramp::flat(double t) const {
    // Rounds to the nearest entry: 16 entries at t = 0.5 give round(7.5) = 8, so first + 8.
    return std::uint8_t(first + int(std::lround(clamp01(t) * (count - 1))));
}

Picture::Picture(int width, int height)
    : width_(width), height_(height), pixels_(std::size_t(width) * std::size_t(height), 0),
      palette_(768, 0) {}

void Picture::fill(std::uint8_t v) {
    std::fill(pixels_.begin(), pixels_.end(), v);
}

void Picture::set_colour(int index, Rgb c) {
    // Levels land on the DAC's 64 steps so that what the PNG shows is what the
    // show's 6-bit palette will show.
    auto level = [](double v) {
        int six = int(std::lround(clamp01(v) * 63.0));
        // Spreads the 0 to 63 step back over 0 to 255 with rounding, e.g. 63 gives 255 and 32
        // gives 130.
        return std::uint8_t((six * 255 + 31) / 63);
    };
    palette_[std::size_t(index) * 3 + 0] = level(c.r);
    palette_[std::size_t(index) * 3 + 1] = level(c.g);
    palette_[std::size_t(index) * 3 + 2] = level(c.b);
}

Rgb Picture::colour(int index) const {
    return {palette_[std::size_t(index) * 3] / 255.0, palette_[std::size_t(index) * 3 + 1] / 255.0,
            palette_[std::size_t(index) * 3 + 2] / 255.0};
}

Ramp Picture::ramp(int first, int count, const std::vector<Rgb>& stops) {
    for (int i = 0; i < count; ++i) {
        // count == 1 avoids dividing by zero and takes the first stop.
        double t = count == 1 ? 0.0 : double(i) / (count - 1);
        double s = t * double(stops.size() - 1);
        std::size_t k = std::min(std::size_t(s), stops.size() - 1);
        // With 3 stops and count 5, entry 1 has t = 0.25 and s = 0.5, so it mixes stops 0 and 1
        // halfway; the last entry has k at the final stop and takes it unmixed.
        Rgb c = k + 1 < stops.size() ? mix(stops[k], stops[k + 1], s - double(k)) : stops[k];
        set_colour(first + i, c);
    }
    return Ramp{first, count};
}

Picture Picture::crop(int x, int y, int w, int h) const {
    Picture out(w, h);
    out.palette_ = palette_;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            out.at(i, j) = inside(x + i, y + j) ? at(x + i, y + j) : 0;
    return out;
}

bool Picture::save(const std::string& path, std::string& error) const {
    platform::IndexedPng png;
    png.width = width_;
    png.height = height_;
    png.pixels = pixels_;
    png.palette = palette_;
    return platform::write_indexed_png(path, png, error);
}

bool save_rgba(const std::string& path, int width, int height,
               const std::vector<std::uint8_t>& rgba, std::string& error) {
    // Checks the buffer holds exactly four bytes a pixel before libpng reads from it.
    if (width <= 0 || height <= 0 || rgba.size() != std::size_t(width) * std::size_t(height) * 4) {
        error = path + ": not a valid picture to write";
        return false;
    }
    // libpng's simplified API needs a zeroed png_image with only its version, size and format set;
    // a row stride of 0 means rows are packed back to back.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) {
        // On failure libpng leaves its reason in image.message.
        error = path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

Coverage Coverage::grown(int radius) const {
    Coverage out(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float best = 0;
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx)
                    if (dx * dx + dy * dy <= radius * radius + radius)
                        best = std::max(best, at(x + dx, y + dy));
            out.ref(x, y) = best;
        }
    return out;
}

Coverage Coverage::blurred(int radius) const {
    Coverage a = *this;
    // Each pass is a horizontal then a vertical box average; running two of them smooths the box's
    // hard edges. Samples beyond the border count as 0, so coverage fades near the edges.
    for (int pass = 0; pass < 2; ++pass) {
        Coverage h(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                float s = 0;
                for (int d = -radius; d <= radius; ++d)
                    s += a.at(x + d, y);
                h.ref(x, y) = s / float(2 * radius + 1);
            }
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                float s = 0;
                for (int d = -radius; d <= radius; ++d)
                    s += h.at(x, y + d);
                a.ref(x, y) = s / float(2 * radius + 1);
            }
    }
    return a;
}

struct Typeface::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

// impl_ exists before FreeType is touched, so the destructor can always read its pointers; on
// either failure ok_ stays false and error_ names the cause.
Typeface::Typeface(const std::string& path) : impl_(std::make_unique<Impl>()) {
    if (FT_Init_FreeType(&impl_->library) != 0) {
        error_ = "FreeType does not start";
        return;
    }
    if (FT_New_Face(impl_->library, path.c_str(), 0, &impl_->face) != 0) {
        error_ = path + ": not a font FreeType can read";
        return;
    }
    ok_ = true;
}

Typeface::~Typeface() {
    // The face is released before the library that created it.
    if (impl_->face) FT_Done_Face(impl_->face);
    if (impl_->library) FT_Done_FreeType(impl_->library);
}

int Typeface::line_metrics(int pixel_size, int& ascent, int& descent) const {
    // Sets the face's size as a side effect, so later calls set it again for their own size.
    FT_Set_Pixel_Sizes(impl_->face, 0, FT_UInt(pixel_size));
    // FreeType metrics are 26.6 fixed point: shifting by 6 gives whole pixels; the descender is
    // negative, hence the negation.
    ascent = int(impl_->face->size->metrics.ascender >> 6);
    descent = int(-(impl_->face->size->metrics.descender >> 6));
    return ascent + descent;
}

namespace {

// The rendered glyph of the face's slot as coverage.
Coverage slot_coverage(FT_GlyphSlot slot) {
    const FT_Bitmap& bm = slot->bitmap;
    Coverage c(int(bm.width), int(bm.rows));
    for (int y = 0; y < int(bm.rows); ++y) {
        // Rows lie pitch bytes apart, which may differ from the width.
        const unsigned char* row = bm.buffer + std::ptrdiff_t(y) * bm.pitch;
        for (int x = 0; x < int(bm.width); ++x) {
            float v;
            // One-bit bitmaps pack eight pixels a byte, high bit first: x = 10 reads byte 1 under
            // mask 0x20.
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                v = (row[x >> 3] & (0x80 >> (x & 7))) ? 1.0f : 0.0f;
            else
                v = float(row[x]) / 255.0f;
            c.ref(x, y) = v;
        }
    }
    return c;
}

} // namespace

Coverage Typeface::glyph(unsigned code, int pixel_size, bool mono, int& left, int& top,
                         int& advance) const {
    FT_Set_Pixel_Sizes(impl_->face, 0, FT_UInt(pixel_size));
    FT_Int32 flags = FT_LOAD_RENDER | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    if (FT_Load_Char(impl_->face, code, flags) != 0) {
        // A character that cannot be loaded yields an empty coverage and zero advance, so it draws
        // nothing and moves the pen nowhere.
        left = top = advance = 0;
        return Coverage();
    }
    FT_GlyphSlot slot = impl_->face->glyph;
    left = slot->bitmap_left;
    top = slot->bitmap_top;
    // Adding 32 before the shift rounds the 26.6 advance to the nearest pixel: 7.5 pixels (480)
    // becomes 8.
    advance = int((slot->advance.x + 32) >> 6);
    return slot_coverage(slot);
}

Coverage Typeface::render(const std::string& text, int pixel_size, bool mono, int& ascent,
                          int tracking) const {
    int descent = 0;
    line_metrics(pixel_size, ascent, descent);
    // First pass for the width, second to place the glyphs.
    int pen = 0, right = 0;
    for (unsigned char ch : text) {
        int l, t, adv;
        Coverage g = glyph(ch, pixel_size, mono, l, t, adv);
        // The width must cover both the last glyph's ink and the final pen, since ink can run past
        // the advance; each glyph is loaded again in the second pass.
        right = std::max(right, pen + l + g.width);
        pen += adv + tracking;
    }
    Coverage out(std::max(right, pen) + 2, ascent + descent + 2);
    pen = 0;
    for (unsigned char ch : text) {
        int l, t, adv;
        Coverage g = glyph(ch, pixel_size, mono, l, t, adv);
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) {
                // Subtracting top puts every glyph's baseline on row ascent; ink left of the pen
                // at the start is clipped by the test below.
                int ox = pen + l + x, oy = ascent - t + y;
                if (ox >= 0 && oy >= 0 && ox < out.width && oy < out.height)
                    out.ref(ox, oy) = std::max(out.at(ox, oy), g.at(x, y));
            }
        pen += adv + tracking;
    }
    return out;
}

void draw_title(Picture& p, const Coverage& text, int x, int y, const TitleStyle& style) {
    // grown gives the outline and shifted shadow, soft gives the lighting slope.
    const Coverage grown = text.grown(style.outline_radius);
    const Coverage soft = text.blurred(1);
    // The ink's rows, for the fill's vertical shading.
    int top = text.height, bottom = -1;
    for (int j = 0; j < text.height; ++j)
        for (int i = 0; i < text.width; ++i)
            if (text.at(i, j) >= 0.5f) {
                top = std::min(top, j);
                bottom = std::max(bottom, j);
            }
    // No ink at 0.5 or above means nothing is drawn; span is at least 1 so a single ink row does
    // not divide by zero.
    if (bottom < 0) return;
    const double span = std::max(1, bottom - top);
    // The loop reaches beyond the coverage box far enough for the outline plus the shadow's
    // offset.
    const int pad = style.outline_radius + std::max(style.shadow_dx, style.shadow_dy) + 1;
    for (int j = -pad; j < text.height + pad; ++j)
        for (int i = -pad; i < text.width + pad; ++i) {
            const int px = x + i, py = y + j;
            if (!p.inside(px, py)) continue;
            if (text.at(i, j) >= 0.5f) {
                double v = (j - top) / span;
                double t;
                // Chrome runs from 1.0 at the top to 0.45 just above the middle, then drops to
                // 0.12 and climbs to 0.77 at the bottom; plain fill runs from 1.0 to 0.25.
                if (style.chrome)
                    t = v < 0.5 ? 1.0 - v * 1.1 : 0.12 + (v - 0.5) * 1.3;
                else
                    t = 1.0 - v * 0.75;
                // Light from the top left: edges facing it are brighter.
                double d = soft.at(i + 1, j + 1) - soft.at(i - 1, j - 1);
                // On an upper-left edge the upper-left sample is outside and the lower-right
                // inside, so d is positive and the edge brightens; Ramp::at clamps any overshoot.
                t += 0.35 * d;
                p.at(px, py) = style.fill.at(t, px, py);
            } else if (grown.at(i, j) >= 0.5f) {
                p.at(px, py) = style.outline;
            } else if (style.has_shadow &&
                       grown.at(i - style.shadow_dx, j - style.shadow_dy) >= 0.5f) {
                p.at(px, py) = style.shadow;
            }
        }
}

int draw_title_centred(Picture& p, const Typeface& face, const std::string& text, int size, int cx,
                       int y, const TitleStyle& style, int tracking) {
    // Lettering too wide for the picture steps down in size until it fits.
    for (;; --size) {
        int ascent = 0;
        Coverage c = face.render(text, size, false, ascent, tracking);
        // Centre on the ink, not on the advance box.
        int left = c.width, right = -1;
        for (int j = 0; j < c.height; ++j)
            for (int i = 0; i < c.width; ++i)
                if (c.at(i, j) >= 0.5f) {
                    left = std::min(left, i);
                    right = std::max(right, i);
                }
        // No ink at all returns 0 without drawing.
        if (right < 0) return 0;
        const int w = right - left + 1;
        // The ink may use the width less 16 pixels; at size 8 it is drawn whatever its width.
        if (w > p.width() - 16 && size > 8) continue;
        // Subtracting left puts the first ink column at cx - w / 2.
        draw_title(p, c, cx - w / 2 - left, y, style);
        return w;
    }
}

int fail(const char* program, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", program, message.c_str());
    // Returns 1 so a generator's main can return it as its exit status.
    return 1;
}

} // namespace art
