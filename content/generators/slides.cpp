// The opening slides and the closing picture: debut1.png to debut4.png and
// theend.png, each 320x200 with a palette of its own.
//
//     slides OUTPUT_DIR FONT_DIR
//
// FONT_DIR holds the DejaVu faces the lettering is rendered from.
#include <cmath>
#include <string>

#include "content/generators/art_kit.h"
#include "platform/machine/vga_modes.h"

namespace {

using art::hex;
using art::Picture;
using art::Ramp;
using art::Rgb;

constexpr double pi = 3.14159265358979323846;
constexpr int W = platform::linear256_width;
constexpr int H = platform::linear256_height;

// Palette plan shared by the slides: 1-127 the backdrop, 128-191 the title
// lettering, 192-193 outline and shadow, 194-225 the second lettering,
// 226-255 small things (stars, sparks).
struct Faces {
    art::Typeface bold;
    art::Typeface oblique;
    art::Typeface serif;
    // Each face is loaded from its fixed file name under dir; ok must be checked before any face
    // is drawn with, as main does.
    explicit Faces(const std::string& dir)
        : bold(dir + "/DejaVuSans-Bold.ttf"), oblique(dir + "/DejaVuSans-BoldOblique.ttf"),
          serif(dir + "/DejaVuSerif-Bold.ttf") {}
    bool ok() const { return bold.ok() && oblique.ok() && serif.ok(); }
};

// Fills palette entries 128-191 with a 64-step gold ramp and sets the outline and shadow colours
// at 192 and 193. silver_title uses those two entries without setting them, and every picture
// calls gold_title too.
art::TitleStyle gold_title(Picture& p) {
    art::TitleStyle s;
    s.fill = p.ramp(128, 64,
                    {hex(0x3a1c04), hex(0x8a4a0c), hex(0xd89a2a), hex(0xffe27a), hex(0xfffbe8)});
    s.chrome = true;
    p.set_colour(192, hex(0x100818));
    p.set_colour(193, hex(0x05030a));
    s.outline = 192;
    s.shadow = 193;
    return s;
}

// Puts the second lettering in entries 194-225 with a two-pixel shadow offset. A caller wanting
// another colour replaces fill after the call, as debut2 does, and that later ramp call rewrites
// the same entries.
art::TitleStyle silver_title(Picture& p) {
    art::TitleStyle s;
    s.fill = p.ramp(194, 32, {hex(0x202840), hex(0x6878a0), hex(0xc8d4f0), hex(0xffffff)});
    s.outline = 192;
    s.shadow = 193;
    s.shadow_dx = 2;
    s.shadow_dy = 2;
    return s;
}

// Scatters count stars in palette entries first to first+3, from dim blue to white, and skips any
// star whose row is skip_below or greater. The same seed always gives the same sky.
void stars(Picture& p, int seed, int count, int first, int skip_below = H) {
    p.ramp(first, 4, {hex(0x405070), hex(0xffffff)});
    // The seed is spread by a multiplicative hash and then stepped by a linear congruential
    // generator; next keeps bits 8-23 of each state rather than the quickly cycling low bits.
    unsigned s = unsigned(seed) * 2654435761u + 12345u;
    auto next = [&s] {
        s = s * 1103515245u + 12345u;
        return (s >> 8) & 0xFFFF;
    };
    for (int i = 0; i < count; ++i) {
        // All three numbers are drawn before the skip test, so a skipped star does not shift the
        // stars after it.
        int x = int(next() % W), y = int(next() % H), b = int(next() % 4);
        if (y >= skip_below) continue;
        p.set(x, y, std::uint8_t(first + b));
        // Each brightest star gets a plus of the second-dimmest colour around it.
        if (b == 3) { // the brightest twinkle
            p.set(x - 1, y, std::uint8_t(first + 1));
            p.set(x + 1, y, std::uint8_t(first + 1));
            p.set(x, y - 1, std::uint8_t(first + 1));
            p.set(x, y + 1, std::uint8_t(first + 1));
        }
    }
}

// 1: the crew's name over a slow violet plasma.
Picture debut1(const Faces& f) {
    Picture p(W, H);
    Ramp bg = p.ramp(1, 127,
                     {hex(0x06041a), hex(0x2a0c58), hex(0x6a1a7a), hex(0x2a0c58), hex(0x0a1040),
                      hex(0x123a78), hex(0x0a1040), hex(0x06041a)});
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Four sine waves, the last in rings around (210, 60), sum to between -4 and 4, and t
            // maps that range onto the whole ramp from 0 to 1.
            double v = std::sin(x / 19.0) + std::sin(y / 13.0) + std::sin((x + y) / 27.0) +
                       std::sin(std::hypot(x - 210.0, y - 60.0) / 11.0);
            double t = (v + 4.0) / 8.0;
            p.at(x, y) = bg.at(t, x, y);
        }
    // Stars go down before the titles, so the lettering covers any star it overlaps.
    stars(p, 1, 60, 226);
    art::TitleStyle gold = gold_title(p);
    art::TitleStyle silver = silver_title(p);
    art::draw_title_centred(p, f.oblique, "the", 16, W / 2, 34, silver);
    art::draw_title_centred(p, f.serif, "QUORVANE", 40, W / 2, 52, gold, 2);
    art::draw_title_centred(p, f.serif, "CREW", 40, W / 2, 96, gold, 2);
    art::draw_title_centred(p, f.oblique, "proudly presents", 16, W / 2, 150, silver);
    return p;
}

// 2: what the tour is, over copper bars.
Picture debut2(const Faces& f) {
    Picture p(W, H);
    // A dark vertical gradient in entries 1-31 lies behind the bars.
    Ramp back = p.ramp(1, 31, {hex(0x000000), hex(0x0c0828), hex(0x000000)});
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            p.at(x, y) = back.at(double(y) / (H - 1), x, y);
    const std::uint32_t hues[6][2] = {{0x400000, 0xff6040}, {0x402000, 0xffc040},
                                      {0x003000, 0x60ff80}, {0x002040, 0x40c0ff},
                                      {0x200040, 0xc060ff}, {0x400020, 0xff60c0}};
    Ramp bars[6];
    // Six 16-entry ramps fill entries 32-127, each rising from a dark hue through its bright hue
    // to white.
    for (int i = 0; i < 6; ++i)
        bars[i] = p.ramp(32 + 16 * i, 16, {hex(hues[i][0]), hex(hues[i][1]), hex(0xffffff)});
    // Two sweeping waves of bars, as if caught mid-swing.
    for (int i = 0; i < 12; ++i) {
        // Bar centres follow one sine over i, from 20 to 180, so with their 7-row half height they
        // stay within rows 13-187. For i = 0 the centre is 18 + round(82 + 80 sin 0.3) = 124.
        // Later bars overwrite earlier ones where they cross.
        int centre = 18 + int(std::lround(82 + 80 * std::sin(i * 0.55 + 0.3)));
        const Ramp& r = bars[i % 6];
        for (int dy = -7; dy <= 7; ++dy) {
            int y = centre + dy;
            if (y < 0 || y >= H) continue;
            // t is 1 on a bar's middle row and 0 at its outer rows, which makes each bar look
            // rounded; the 0.95 scales its brightest point down.
            double t = std::cos(dy / 7.0 * pi / 2);
            for (int x = 0; x < W; ++x)
                p.at(x, y) = r.at(t * 0.95, x, y);
        }
    }
    // With a count of zero no star is drawn; only the star ramp is written to entries 226-229.
    stars(p, 2, 0, 226);
    art::TitleStyle gold = gold_title(p);
    // The title here turns blue. This ramp rewrites the entries 128-191 that gold_title filled,
    // while the outline and shadow colours it set stay.
    gold.fill = p.ramp(128, 64,
                       {hex(0x081030), hex(0x305090), hex(0x90c0f0), hex(0xe8f4ff), hex(0xffffff)});
    gold.outline_radius = 2;
    gold.shadow_dx = 4;
    gold.shadow_dy = 4;
    art::TitleStyle silver = silver_title(p);
    // In the same way, the small lettering's entries 194-225 become gold.
    silver.fill = p.ramp(194, 32, {hex(0x503008), hex(0xc08020), hex(0xffe080), hex(0xffffff)});
    art::draw_title_centred(p, f.bold, "DEMO PARTY", 44, W / 2, 56, gold, 1);
    art::draw_title_centred(p, f.oblique, "on the road: five towns, five weekends", 13, W / 2, 128,
                            silver);
    return p;
}

// 3: the tour's name over a striped sun setting on a glowing grid.
Picture debut3(const Faces& f) {
    Picture p(W, H);
    const int horizon = 128;
    // Sky, sun, hills, floor and grid share entries 1-127 in five back-to-back ramps.
    Ramp sky =
        p.ramp(1, 48, {hex(0x080420), hex(0x2a0850), hex(0x801868), hex(0xf06048), hex(0xffb050)});
    Ramp sun = p.ramp(49, 24, {hex(0xff3070), hex(0xff8040), hex(0xffe060)});
    Ramp hills = p.ramp(73, 16, {hex(0x080418), hex(0x301040)});
    Ramp floor = p.ramp(89, 16, {hex(0x05020c), hex(0x200830)});
    Ramp grid = p.ramp(105, 23, {hex(0x301050), hex(0xc040c0), hex(0x60f0ff)});
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (y < horizon) {
                p.at(x, y) = sky.at(double(y) / horizon, x, y);
                // Striped sun: the stripes widen towards the horizon.
                double dx = x - 160.0, dy = y - 104.0;
                double r = std::hypot(dx, dy);
                if (r < 56) {
                    bool cut = false;
                    // Below row 80, rows are cut from the sun in stripes nine rows apart. The cut
                    // grows from 1 row at y = 80 to 6 rows at the horizon as band runs from 0 to
                    // 1. At y = 104, band is 0.5 and phase is 6, above the 3.5 limit, so that row
                    // is drawn.
                    if (y > 80) {
                        double band = (y - 80) / 48.0;
                        double period = 9.0;
                        double phase = std::fmod(y - 80.0, period);
                        cut = phase < 1.0 + band * 5.0;
                    }
                    // The sun runs from the ramp's top at its highest row, y = 48, to the ramp's
                    // start at the horizon, y = 128; below the horizon it is not drawn.
                    if (!cut) p.at(x, y) = sun.at(1.0 - (y - 48.0) / 80.0, x, y);
                }
            } else {
                double depth = double(y - horizon) / (H - horizon); // 0 far, 1 near
                p.at(x, y) = floor.at(depth, x, y);
                // The far floor is lost in a glowing haze: a grid there would
                // only crowd into noise.
                const double haze = 0.2;
                // Rows 128-142, where depth is under 0.2, get a flat glow that is brightest at the
                // horizon.
                if (depth < haze) {
                    p.at(x, y) = grid.at(0.3 * (1.0 - depth / haze), x, y);
                    continue;
                }
                // Perspective grid: rows spaced by 1/z, columns fanning out,
                // each line at least a pixel wide.
                double z = 1.0 / (depth + 0.04);
                // The 0.04 in z keeps it finite at depth 0. row is the fractional part of 2z, so a
                // grid row falls at each whole step of 2z. row_step is how much 2z changes from
                // one pixel row to the next, so using it as a lower threshold keeps each row line
                // at least a pixel tall.
                double row = std::fmod(z * 2.0, 1.0);
                double row_step = 2.0 / ((depth + 0.04) * (depth + 0.04) * (H - horizon));
                // col counts column lines out from x = 160, spaced `spacing` pixels apart at this
                // depth, and a threshold of 0.5 / spacing makes each column at least a pixel wide.
                // At depth 0.5 spacing is 21.6 pixels and the threshold 0.06, a line about 2.6
                // pixels wide.
                double col = (x - 160.0) / (depth + 0.04) / 40.0;
                double cf = std::fabs(col - std::round(col));
                double spacing = 40.0 * (depth + 0.04);
                bool on = row < std::max(0.06 + depth * 0.1, row_step) ||
                          cf < std::max(0.04 + 0.04 * depth, 0.5 / spacing);
                if (on) p.at(x, y) = grid.at(0.35 + 0.65 * depth, x, y);
            }
        }
    // A ridge of hills in front of the sun.
    for (int x = 0; x < W; ++x) {
        // The height sums three sines and lies between -5 and 25 pixels. Where it is below 1 the
        // loop draws nothing, and between x = 110 and 210 it is cut to under half.
        double h =
            10 + 7 * std::sin(x / 23.0) + 5 * std::sin(x / 9.0 + 1.3) + 3 * std::sin(x / 4.0 + 0.7);
        if (x > 110 && x < 210) h *= 0.45; // a pass where the sun shows through
        for (int y = horizon - int(h); y < horizon; ++y)
            p.at(x, y) = hills.at(double(horizon - y) / 22.0, x, y);
    }
    // Stars appear only in rows above 60; drawn after the scene, they overwrite it.
    stars(p, 3, 90, 226, 60);
    art::TitleStyle gold = gold_title(p);
    art::TitleStyle silver = silver_title(p);
    art::draw_title_centred(p, f.bold, "SKELWYN", 38, W / 2, 8, gold, 2);
    art::draw_title_centred(p, f.bold, "TOUR '97", 30, W / 2, 50, gold, 2);
    silver.has_shadow = true;
    art::draw_title_centred(p, f.oblique, "4 July to 29 August 1997", 12, W / 2, 176, silver);
    return p;
}

// 4: the tour announced over a checkered tunnel; it stays until the menu.
Picture debut4(const Faces& f) {
    Picture p(W, H);
    Ramp a = p.ramp(1, 32, {hex(0x000000), hex(0x10205a), hex(0x3a70d0)});
    Ramp b = p.ramp(33, 32, {hex(0x000000), hex(0x082830), hex(0x30a0a8)});
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Rows are stretched by 1.2 around the picture's centre, and the 0.5 keeps r above
            // zero. u grows towards the centre as 900/r, and v divides the angle into 16 sectors,
            // twisted by u/30 so the checks spiral. The parity of the two cell numbers picks ramp
            // a or ramp b.
            double dx = x - 160.0, dy = (y - 100.0) * 1.2;
            double r = std::hypot(dx, dy) + 0.5;
            double u = 900.0 / r;                     // depth along the tunnel
            double v = std::atan2(dy, dx) / pi * 8.0; // around it
            bool check = (int(std::floor(u / 6.0)) + int(std::floor(v + u / 30.0))) & 1;
            // Brightness rises with distance from the centre and is full from 150 pixels out, so
            // the tunnel's far end is dark.
            double light = art::clamp01(r / 150.0);
            p.at(x, y) = check ? a.at(light, x, y) : b.at(light * 0.9, x, y);
        }
    stars(p, 4, 40, 226);
    art::TitleStyle gold = gold_title(p);
    art::TitleStyle silver = silver_title(p);
    art::draw_title_centred(p, f.serif, "Quorvane", 30, W / 2, 10, gold, 1);
    art::draw_title_centred(p, f.serif, "Skelwyn Tour '97", 30, W / 2, 46, gold, 1);
    art::draw_title_centred(p, f.bold, "Five towns", 15, W / 2, 104, silver);
    art::draw_title_centred(p, f.bold, "Five weekends", 15, W / 2, 124, silver);
    art::draw_title_centred(p, f.bold, "One party on the road", 15, W / 2, 158, silver);
    return p;
}

// The closing picture: aurora curtains over a night ridge.
Picture theend(const Faces& f) {
    Picture p(W, H);
    Ramp sky = p.ramp(1, 40, {hex(0x000008), hex(0x081030), hex(0x183060)});
    Ramp green = p.ramp(41, 32, {hex(0x081030), hex(0x10804a), hex(0x70ffb0)});
    Ramp violet = p.ramp(73, 24, {hex(0x081030), hex(0x6020a0), hex(0xd090ff)});
    Ramp land = p.ramp(97, 16, {hex(0x000000), hex(0x0c1020)});
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            p.at(x, y) = sky.at(double(y) / H, x, y);
    // Stars appear only above row 120 and are drawn before the curtains, so a curtain covers them
    // wherever it glows.
    stars(p, 5, 140, 226, 120);
    // Curtains: a wavy band whose brightness falls off below its lower edge.
    for (int x = 0; x < W; ++x) {
        // edge is the curtain's lower edge, and top lies 50 to 90 rows above it; ray varies the
        // brightness from column to column to make rays.
        double edge = 110 + 18 * std::sin(x / 37.0) + 8 * std::sin(x / 13.0 + 2.0);
        double top = edge - 70 - 20 * std::sin(x / 29.0 + 1.0);
        double ray = 0.55 + 0.45 * std::sin(x / 3.1) * std::sin(x / 7.3 + 0.5);
        for (int y = 0; y < H; ++y) {
            if (y < top) continue;
            double t = (y - top) / (edge - top); // 0 at the top, 1 at the edge
            // Glow grows as t squared towards the lower edge, then falls to zero over eight rows
            // below it. Rows with glow under 0.08 keep the sky and its stars. The top 35% of the
            // band is violet, brightened by 1.3.
            double glow = t * t * ray;
            if (y > edge) glow = ray * (1.0 - (y - edge) / 8.0); // a soft lower hem
            if (glow < 0.08) continue;
            bool purple = y < top + (edge - top) * 0.35;
            p.at(x, y) = purple ? violet.at(glow * 1.3, x, y) : green.at(glow, x, y);
        }
    }
    for (int x = 0; x < W; ++x) {
        // The ridge top lies between rows 144 and 176, and the ridge is drawn last of the scene,
        // covering the curtains below it.
        int ridge = 160 + int(10 * std::sin(x / 31.0) + 6 * std::sin(x / 11.0 + 1.0));
        for (int y = ridge; y < H; ++y)
            p.at(x, y) = land.at(double(y - ridge) / 40.0, x, y);
    }
    art::TitleStyle gold = gold_title(p);
    art::TitleStyle silver = silver_title(p);
    art::draw_title_centred(p, f.serif, "See you", 30, W / 2, 14, gold, 1);
    art::draw_title_centred(p, f.serif, "on the road!", 30, W / 2, 50, gold, 1);
    art::draw_title_centred(p, f.bold, "Quorvane Skelwyn Tour '97", 14, W / 2, 176, silver);
    return p;
}

} // namespace

// Checks the arguments and the faces before drawing anything, then builds all five pictures in
// memory before saving any. The first save that fails stops the run, and the later files are not
// written.
int main(int argc, char** argv) {
    const char* me = "slides";
    if (argc != 3) return art::fail(me, "usage: slides OUTPUT_DIR FONT_DIR");
    const std::string out = argv[1];
    Faces faces(argv[2]);
    if (!faces.ok())
        return art::fail(me, "the DejaVu faces cannot be read from " + std::string(argv[2]));
    struct Made {
        const char* name;
        Picture picture;
    } made[] = {{"debut1.png", debut1(faces)},
                {"debut2.png", debut2(faces)},
                {"debut3.png", debut3(faces)},
                {"debut4.png", debut4(faces)},
                {"theend.png", theend(faces)}};
    for (const Made& m : made) {
        std::string error;
        if (!m.picture.save(out + "/" + m.name, error)) return art::fail(me, error);
    }
    return 0;
}
