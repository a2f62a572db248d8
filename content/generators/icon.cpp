// The desktop icon: the show's ringed globe, as the closing logo has it, in
// full colour on a clear ground: quorvane-N.png, N x N pixels, for each size
// asked for.  Each pixel averages a grid of points of the emblem, so that
// the small sizes keep the globe's lines and the ring smooth.
//
//     icon OUTPUT_DIR SIZE...
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "content/generators/art_kit.h"
#include "content/generators/ringed_globe.h"

namespace {

using ringed_globe::Part;

art::Rgb colour(int index) {
    return art::hex(ringed_globe::colours[index]);
}

// The sea shades smoothly through its three blues; a line is one blue lighter.
art::Rgb sea(const ringed_globe::Point& e) {
    const int last = ringed_globe::sea_count - 1;
    double level = art::clamp01(0.15 + 0.9 * e.light) * last;
    if (e.line) level = std::min(double(last), level + 1);
    const int below = std::min(last - 1, int(level));
    return art::mix(colour(ringed_globe::sea_first + below),
                    colour(ringed_globe::sea_first + below + 1), level - below);
}

std::vector<std::uint8_t> draw(int size) {
    // A square around the emblem with a little room on every side.
    const double extent = std::max(ringed_globe::right - ringed_globe::left,
                                   ringed_globe::bottom - ringed_globe::top) *
                          1.04;
    const double ox = (ringed_globe::left + ringed_globe::right - extent) / 2;
    const double oy = (ringed_globe::top + ringed_globe::bottom - extent) / 2;
    const double step = extent / size;
    const int grid = std::max(4, 512 / size); // points a side in each pixel
    std::vector<std::uint8_t> rgba(std::size_t(size) * std::size_t(size) * 4, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double r = 0, g = 0, b = 0;
            int covered = 0;
            for (int j = 0; j < grid; ++j)
                for (int i = 0; i < grid; ++i) {
                    const ringed_globe::Point e = ringed_globe::at(
                        ox + (x + (i + 0.5) / grid) * step, oy + (y + (j + 0.5) / grid) * step);
                    if (e.part == Part::none) continue;
                    const art::Rgb c =
                        e.part == Part::sea ? sea(e) : colour(ringed_globe::colour_of(e.part));
                    r += c.r;
                    g += c.g;
                    b += c.b;
                    ++covered;
                }
            if (covered == 0) continue;
            std::uint8_t* px = &rgba[(std::size_t(y) * std::size_t(size) + std::size_t(x)) * 4];
            px[0] = std::uint8_t(std::lround(255 * r / covered));
            px[1] = std::uint8_t(std::lround(255 * g / covered));
            px[2] = std::uint8_t(std::lround(255 * b / covered));
            px[3] = std::uint8_t(std::lround(255.0 * covered / (grid * grid)));
        }
    return rgba;
}

} // namespace

int main(int argc, char** argv) {
    const char* me = "icon";
    if (argc < 3) return art::fail(me, "usage: icon OUTPUT_DIR SIZE...");
    for (int a = 2; a < argc; ++a) {
        char* end = nullptr;
        const long size = std::strtol(argv[a], &end, 10);
        if (*end || size < 16 || size > 1024)
            return art::fail(me, std::string("not a size from 16 to 1024: ") + argv[a]);
        const std::string path = std::string(argv[1]) + "/quorvane-" + argv[a] + ".png";
        std::string error;
        if (!art::save_rgba(path, int(size), int(size), draw(int(size)), error))
            return art::fail(me, error);
    }
    return 0;
}
