// The closing logo: skelwyn.png, 160x132 in eight colours (the three bit
// planes the 16-colour closing screen is given), a ringed globe over the
// society's name.
//
//     logo OUTPUT_DIR FONT_DIR
#include <algorithm>
#include <cmath>
#include <string>

#include "content/generators/art_kit.h"

int main(int argc, char** argv) {
    const char* me = "logo";
    if (argc != 3) return art::fail(me, "usage: logo OUTPUT_DIR FONT_DIR");
    art::Typeface bold(std::string(argv[2]) + "/DejaVuSans-Bold.ttf");
    if (!bold.ok()) return art::fail(me, bold.error());
    constexpr int W = 160, H = 132;
    constexpr double pi = 3.14159265358979323846;

    // 0 ground, 1-3 the globe's blues, 4-6 golds, 7 white.
    art::Picture p(W, H);
    const std::uint32_t colours[8] = {0x000000, 0x0c1c48, 0x2060b0, 0x70c8f0,
                                      0x6a3808, 0xd08a20, 0xffd860, 0xffffff};
    for (int i = 0; i < 8; ++i)
        p.set_colour(i, art::hex(colours[i]));
    const art::Ramp blues{1, 3};

    const double cx = 80, cy = 46, r = 37;
    const double ring_a = 70, ring_b = 15, tilt = -0.28;
    auto ring_at = [&](double x, double y, double& depth) {
        // Distance to a tilted ellipse around the globe; depth > 0 in front.
        double dx = x - cx, dy = y - cy;
        double u = dx * std::cos(tilt) + dy * std::sin(tilt);
        double v = -dx * std::sin(tilt) + dy * std::cos(tilt);
        double e = std::hypot(u / ring_a, v / ring_b);
        depth = v;
        return std::fabs(e - 1.0) * ring_b;
    };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double sx = x + 0.5, sy = y + 0.5;
            double nx = (sx - cx) / r, ny = (sy - cy) / r, d2 = nx * nx + ny * ny;
            double depth = 0;
            double ring = ring_at(sx, sy, depth);
            bool ring_here = ring < 2.2;
            if (d2 <= 1.0) {
                double nz = std::sqrt(1 - d2);
                double light = std::max(0.0, -0.55 * nx - 0.5 * ny + 0.67 * nz);
                double lat = std::asin(-ny), lon = std::atan2(nx, nz);
                double fl = std::fabs(std::fmod(lat / (pi / 6) + 6.5, 1.0) - 0.5);
                double fo = std::fabs(std::fmod(lon / (pi / 6) + 6.5, 1.0) - 0.5);
                bool line =
                    fl < 0.05 / std::max(nz, 0.3) || fo < 0.05 / std::max(nz * std::cos(lat), 0.3);
                std::uint8_t c = blues.at(0.15 + 0.9 * light, x, y);
                if (line) c = std::uint8_t(std::min(3, c + 1));
                if (light > 0.985) c = 7; // the glint
                // The ring passes behind the globe in its upper half.
                if (ring_here && depth > 0) c = ring < 1.0 ? 6 : 5;
                p.at(x, y) = c;
            } else if (ring_here) {
                p.at(x, y) = ring < 1.0 ? (depth > 0 ? 6 : 5) : 4;
            } else if (d2 < 1.1) {
                p.at(x, y) = 1; // a rim of air
            }
        }
    // A four-pointed star riding the ring.
    const int star_x = 146, star_y = 12;
    for (int d = -6; d <= 6; ++d) {
        int w = std::abs(d) < 2 ? 1 : 0;
        for (int e = -w; e <= w; ++e) {
            p.set(star_x + d, star_y + e, std::abs(d) < 4 ? 7 : 6);
            p.set(star_x + e, star_y + d, std::abs(d) < 4 ? 7 : 6);
        }
    }

    // The name, gold lettering edged in navy.
    int ascent = 0;
    art::Coverage name = bold.render("SKELWYN", 24, false, ascent, 1);
    int left = name.width, right = -1, top = name.height, bottom = -1;
    for (int j = 0; j < name.height; ++j)
        for (int i = 0; i < name.width; ++i)
            if (name.at(i, j) >= 0.5f) {
                left = std::min(left, i);
                right = std::max(right, i);
                top = std::min(top, j);
                bottom = std::max(bottom, j);
            }
    if (right < 0) return art::fail(me, "the name rendered no ink");
    const int ox = W / 2 - (right - left + 1) / 2 - left, oy = 90 - top;
    const art::Coverage edge = name.grown(1);
    for (int j = -2; j < name.height + 2; ++j)
        for (int i = -2; i < name.width + 2; ++i) {
            int x = ox + i, y = oy + j;
            if (!p.inside(x, y)) continue;
            if (name.at(i, j) >= 0.5f) {
                double v = double(j - top) / std::max(1, bottom - top);
                p.at(x, y) = v < 0.2 ? 7 : (v < 0.55 ? 6 : (v < 0.8 ? 5 : 4));
            } else if (edge.at(i, j) >= 0.5f) {
                p.at(x, y) = 2;
            }
        }
    // "TOUR '97" spaced out beneath, in the globe's pale blue.
    art::Coverage tour = bold.render("TOUR '97", 10, true, ascent, 3);
    int tl = tour.width, tr = -1, tt = tour.height;
    for (int j = 0; j < tour.height; ++j)
        for (int i = 0; i < tour.width; ++i)
            if (tour.at(i, j) >= 0.5f) {
                tl = std::min(tl, i);
                tr = std::max(tr, i);
                tt = std::min(tt, j);
            }
    const int tx = W / 2 - (tr - tl + 1) / 2 - tl, ty = oy + bottom + 5 - tt;
    for (int j = 0; j < tour.height; ++j)
        for (int i = 0; i < tour.width; ++i)
            if (tour.at(i, j) >= 0.5f) p.set(tx + i, ty + j, 3);

    p.trim_palette(8);
    std::string error;
    if (!p.save(std::string(argv[1]) + "/skelwyn.png", error)) return art::fail(me, error);
    return 0;
}
