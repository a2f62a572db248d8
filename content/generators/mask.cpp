// The dissolve mask: mask.png, 320x200, whose 256 colours give the order in
// which the pixels of a new page appear (colour 0 first, 255 last when a page
// comes in; the other way round when the menu comes back).
//
//     mask OUTPUT_DIR [FONT_DIR]
//
// The order is a swirl opening from the middle of the page, its edge broken
// up by an ordered-dither grain so that the picture sparkles in rather than
// wiping.  Every colour marks the same number of pixels (250), so the
// dissolve moves at an even pace through its 86 steps.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "content/generators/art_kit.h"
#include "platform/machine/vga_modes.h"

int main(int argc, char** argv) {
    const char* me = "mask";
    if (argc < 2) return art::fail(me, "usage: mask OUTPUT_DIR [FONT_DIR]");
    constexpr int W = platform::linear256_width, H = platform::linear256_height;

    std::vector<double> key(std::size_t(W) * H);
    const double reach = std::hypot(160.0, 100.0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double dx = x - 159.5, dy = (y - 99.5) * 1.2;
            double r = std::hypot(dx, dy) / reach;
            double angle = std::atan2(dy, dx);
            // Five arms turning outwards, a soft dithered front.
            double swirl = 0.5 + 0.5 * std::sin(5.0 * angle + r * 9.0);
            key[std::size_t(y) * W + x] = 0.62 * r + 0.16 * swirl + 0.22 * art::bayer(x, y);
        }
    // Rank the pixels: equal shares of 250 per colour, ties broken by position.
    std::vector<int> order(key.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&key](int a, int b) { return key[std::size_t(a)] < key[std::size_t(b)]; });

    art::Picture p(W, H);
    for (int c = 0; c < 256; ++c) {
        double g = c / 255.0;
        p.set_colour(c, {g, g, g});
    }
    const std::size_t share = key.size() / 256;
    for (std::size_t rank = 0; rank < order.size(); ++rank) {
        int o = order[rank];
        p.at(o % W, o / W) = std::uint8_t(rank / share);
    }
    std::string error;
    if (!p.save(std::string(argv[1]) + "/mask.png", error)) return art::fail(me, error);
    return 0;
}
