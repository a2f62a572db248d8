// The show's emblem, a ringed globe with a star riding its ring, as shapes:
// the closing logo draws it in eight colours, the desktop icon in full colour
// at any size.  Coordinates are the logo's pixels (its 160-pixel-wide
// picture); a point is asked for at a pixel's centre or anywhere between.
#pragma once

#include <cstdint>

namespace ringed_globe {

// The emblem's eight colours: 0 the ground, 1-3 the globe's blues from dark
// to light, 4-6 golds, 7 white.
inline constexpr std::uint32_t colours[8] = {0x000000, 0x0c1c48, 0x2060b0, 0x70c8f0,
                                             0x6a3808, 0xd08a20, 0xffd860, 0xffffff};
inline constexpr int sea_first = 1, sea_count = 3;

// What lies at a point, front to back.
enum class Part {
    none,      // the ground around the emblem
    air,       // a thin rim of air around the globe
    sea,       // the globe, shaded by `light` (0 dark to 1 lit), lined where `line` is set
    glint,     // the globe's highlight
    ring_near, // the ring's bright core
    ring_far,  // the ring's shaded core and edge, in the globe's half of the sky
    ring_edge, // the ring's outer edge where it passes clear of the globe
    star_core, // the star's white middle
    star_tip,  // the star's golden points
};

struct Point {
    Part part = Part::none;
    double light = 0;  // the globe's shading, for `sea`
    bool line = false; // a latitude or longitude line, for `sea`
};

Point at(double x, double y);

// The colour of a part; the sea shades through its own three instead.
int colour_of(Part part);

// The emblem's extent in the same coordinates: everything lies within.
inline constexpr double left = 6, right = 154, top = 4, bottom = 88;
inline constexpr double centre_x = 80, centre_y = 46; // the globe's centre

} // namespace ringed_globe
