/*
 * Turns a frame of DAC indices into the three planes of a YUV 4:2:0 picture of fixed output size.
 * prepare maps each output column and row to its nearest source one and rebuilds those maps only
 * when the source size changes. convert builds 256-entry Y, U and V tables from the current DAC.
 * It then fills luma by table lookup and chroma by averaging four looked-up samples, reusing
 * finished rows whose source rows repeat.
 */
#include "platform/sinks/record/picture_scaler.h"

#include <cmath>
#include <cstring>

#include "platform/machine/vga.h"

namespace platform::record {

namespace {

std::uint8_t clamp_level(double v) {
    // Rounds to the nearest integer, then clamps to 0..255.
    const long r = std::lround(v);
    return std::uint8_t(r < 0 ? 0 : r > 255 ? 255 : r);
}

} // namespace

Yuv dac_to_yuv(std::uint8_t r6, std::uint8_t g6, std::uint8_t b6) {
    // The DAC's levels become 8-bit ones exactly as in captures and screenshots.
    const double r = dac_to_8bit(std::uint8_t(r6 & 63));
    const double g = dac_to_8bit(std::uint8_t(g6 & 63));
    const double b = dac_to_8bit(std::uint8_t(b6 & 63));
    Yuv out;
    // With the limited-range BT.601 weights, white (255, 255, 255) gives Y = 16 + 219 = 235 and U
    // = V = 128, and black gives 16, 128, 128, because the U and V weights each sum to zero.
    out.y = clamp_level(16.0 + (65.481 * r + 128.553 * g + 24.966 * b) / 255.0);
    out.u = clamp_level(128.0 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255.0);
    out.v = clamp_level(128.0 + (112.0 * r - 93.786 * g - 18.214 * b) / 255.0);
    return out;
}

PictureScaler::PictureScaler(int out_width, int out_height)
    : out_w_(out_width), out_h_(out_height) {}

void PictureScaler::prepare(int width, int height) {
    // The maps depend only on the sizes, so a mode that stays the same reuses them frame after
    // frame.
    if (width == src_w_ && height == src_h_) return;
    src_w_ = width;
    src_h_ = height;
    xmap_.resize(std::size_t(out_w_));
    ymap_.resize(std::size_t(out_h_));
    for (int x = 0; x < out_w_; ++x)
        xmap_[std::size_t(x)] = source_coordinate(x, out_w_, width);
    for (int y = 0; y < out_h_; ++y)
        ymap_[std::size_t(y)] = source_coordinate(y, out_h_, height);
}

void PictureScaler::convert(const std::uint8_t* pixels, int width, int height,
                            const std::uint8_t* dac, const Planes& out) {
    prepare(width, height);
    // The tables are rebuilt on every call because the DAC may change between any two frames, as
    // in a palette fade.
    for (int i = 0; i < 256; ++i) {
        const Yuv c = dac_to_yuv(dac[3 * i], dac[3 * i + 1], dac[3 * i + 2]);
        y_[std::size_t(i)] = c.y;
        u_[std::size_t(i)] = c.u;
        v_[std::size_t(i)] = c.v;
    }

    // Several output rows show the same source row: work each out once and
    // copy it to the rows below.
    int done_src = -1;
    const std::uint8_t* done_row = nullptr;
    for (int y = 0; y < out_h_; ++y) {
        std::uint8_t* dst = out.y + std::ptrdiff_t(y) * out.y_stride;
        const int sy = ymap_[std::size_t(y)];
        // ymap_ never decreases, so repeats of a source row are adjacent; 200 rows stretched to
        // 480 give runs of two or three equal rows.
        if (sy == done_src) {
            // done_row points at the last row computed in the same luma plane, so the copy honours
            // the plane's stride.
            std::memcpy(dst, done_row, std::size_t(out_w_));
            continue;
        }
        const std::uint8_t* src = pixels + std::ptrdiff_t(sy) * width;
        for (int x = 0; x < out_w_; ++x)
            dst[x] = y_[src[xmap_[std::size_t(x)]]];
        done_src = sy;
        done_row = dst;
    }

    // Each chroma sample is the mean of the two by two output pixels it covers.
    int done_a = -1, done_b = -1;
    const std::uint8_t* done_u = nullptr;
    const std::uint8_t* done_v = nullptr;
    // Each chroma row covers two output rows, so this loop relies on an even output height.
    for (int cy = 0; cy < out_h_ / 2; ++cy) {
        std::uint8_t* du = out.u + std::ptrdiff_t(cy) * out.u_stride;
        std::uint8_t* dv = out.v + std::ptrdiff_t(cy) * out.v_stride;
        const int a = ymap_[std::size_t(2 * cy)];
        const int b = ymap_[std::size_t(2 * cy + 1)];
        // Two chroma rows built from the same pair of source rows are identical, so the earlier
        // one is copied.
        if (a == done_a && b == done_b) {
            std::memcpy(du, done_u, std::size_t(out_w_ / 2));
            std::memcpy(dv, done_v, std::size_t(out_w_ / 2));
            continue;
        }
        const std::uint8_t* ra = pixels + std::ptrdiff_t(a) * width;
        const std::uint8_t* rb = pixels + std::ptrdiff_t(b) * width;
        for (int cx = 0; cx < out_w_ / 2; ++cx) {
            const int x0 = xmap_[std::size_t(2 * cx)];
            const int x1 = xmap_[std::size_t(2 * cx + 1)];
            const std::uint8_t p[4] = {ra[x0], ra[x1], rb[x0], rb[x1]};
            // Adding 2 before dividing by 4 rounds the mean to nearest: 10, 10, 11 and 11 sum to
            // 42, and (42 + 2) / 4 = 11.
            du[cx] = std::uint8_t((u_[p[0]] + u_[p[1]] + u_[p[2]] + u_[p[3]] + 2) / 4);
            dv[cx] = std::uint8_t((v_[p[0]] + v_[p[1]] + v_[p[2]] + v_[p[3]] + 2) / 4);
        }
        done_a = a;
        done_b = b;
        done_u = du;
        done_v = dv;
    }
}

} // namespace platform::record
