// The recording's picture: a frame of DAC indices scaled to the video's size
// with nearest-neighbour sampling (the pixels stay sharp squares, however
// uneven the factor) and coloured from the DAC as BT.601 YUV 4:2:0 in limited
// range, which is what players assume for H.264 and VP9 that say nothing else.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace platform::record {

// The source pixel that output pixel `out` of `out_size` shows, taken at the
// output pixel's centre: floor((out + 1/2) * src_size / out_size).
constexpr int source_coordinate(int out, int out_size, int src_size) {
    return int((std::int64_t(2 * out + 1) * src_size) / (std::int64_t(2) * out_size));
}

struct Yuv {
    std::uint8_t y, u, v;
};

// One DAC entry (6-bit levels) as the video's colour.
Yuv dac_to_yuv(std::uint8_t r6, std::uint8_t g6, std::uint8_t b6);

struct Planes {
    std::uint8_t* y;
    int y_stride;
    std::uint8_t* u;
    int u_stride;
    std::uint8_t* v;
    int v_stride;
};

class PictureScaler {
  public:
    // Output sizes are even (4:2:0 chroma covers two by two pixels).
    PictureScaler(int out_width, int out_height);

    // `pixels` holds width * height DAC indices, `dac` 256 * 3 6-bit levels.
    void convert(const std::uint8_t* pixels, int width, int height, const std::uint8_t* dac,
                 const Planes& out);

  private:
    void prepare(int width, int height);

    int out_w_, out_h_;
    int src_w_ = -1, src_h_ = -1;
    std::vector<int> xmap_, ymap_;
    std::array<std::uint8_t, 256> y_{}, u_{}, v_{};
};

} // namespace platform::record
