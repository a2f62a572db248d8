// The closing logo: skelwyn.png, 160x132 in eight colours (the three bit
// planes the 16-colour closing screen is given), a ringed globe over the
// society's name.
//
//     logo OUTPUT_DIR FONT_DIR
#include <algorithm>
#include <string>

#include "content/generators/art_kit.h"
#include "content/generators/ringed_globe.h"

int main(int argc, char** argv) {
    const char* me = "logo";
    if (argc != 3) return art::fail(me, "usage: logo OUTPUT_DIR FONT_DIR");
    // The face comes from FONT_DIR; if FreeType cannot open it, its error is reported.
    art::Typeface bold(std::string(argv[2]) + "/DejaVuSans-Bold.ttf");
    if (!bold.ok()) return art::fail(me, bold.error());
    constexpr int W = 160, H = 132;

    // The emblem's eight colours; the lettering takes its golds and blues.
    art::Picture p(W, H);
    for (int i = 0; i < 8; ++i)
        p.set_colour(i, art::hex(ringed_globe::colours[i]));
    // Sea pixels shade through the entries this ramp names, dithered by position.
    const art::Ramp blues{ringed_globe::sea_first, ringed_globe::sea_count};

    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const ringed_globe::Point e = ringed_globe::at(x + 0.5, y + 0.5);
            if (e.part == ringed_globe::Part::sea) {
                const std::uint8_t c = blues.at(0.15 + 0.9 * e.light, x, y);
                // A grid line is one entry lighter, capped at entry 3.
                p.at(x, y) = e.line ? std::uint8_t(std::min(3, c + 1)) : c;
            } else {
                // Every other part, the background included, takes the fixed index colour_of gives
                // it.
                p.at(x, y) = std::uint8_t(ringed_globe::colour_of(e.part));
            }
        }

    // The name, gold lettering edged in navy.
    int ascent = 0;
    // The name's ink box, found below, drives both the centring and the bands.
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
    // Ink in columns 2 to 101 gives a width of 100 and ox = 28, so the ink spans columns 30 to
    // 129; oy puts the first ink row on row 90.
    const int ox = W / 2 - (right - left + 1) / 2 - left, oy = 90 - top;
    const art::Coverage edge = name.grown(1);
    // Two extra pixels each side take in the one-pixel navy edge that grown(1) adds.
    for (int j = -2; j < name.height + 2; ++j)
        for (int i = -2; i < name.width + 2; ++i) {
            int x = ox + i, y = oy + j;
            if (!p.inside(x, y)) continue;
            if (name.at(i, j) >= 0.5f) {
                double v = double(j - top) / std::max(1, bottom - top);
                // Bands from top to bottom: the top fifth takes 7, to 0.55 takes 6, to 0.8 takes
                // 5, the rest 4.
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
    // The first row of the line's ink lands five rows below the name's last ink row.
    const int tx = W / 2 - (tr - tl + 1) / 2 - tl, ty = oy + bottom + 5 - tt;
    for (int j = 0; j < tour.height; ++j)
        for (int i = 0; i < tour.width; ++i)
            if (tour.at(i, j) >= 0.5f) p.set(tx + i, ty + j, 3);

    // Only the emblem's eight entries are written to the file.
    p.trim_palette(8);
    std::string error;
    if (!p.save(std::string(argv[1]) + "/skelwyn.png", error)) return art::fail(me, error);
    return 0;
}
