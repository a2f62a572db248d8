/*
 * Sorts each point of the logo's picture into a part of the emblem, and gives each part but the
 * sea one of the eight colours. `at` tests the star first, so the star lies over everything else.
 * Inside the globe's disc it shades the sphere from its surface normal and draws a 30-degree grid,
 * and the ring covers the globe only where the ring's depth is positive. Outside the disc the ring
 * is tested before the rim of air.
 */
#include "content/generators/ringed_globe.h"

#include <algorithm>
#include <cmath>

namespace ringed_globe {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double cx = centre_x, cy = centre_y, r = 37;
constexpr double ring_a = 70, ring_b = 15, tilt = -0.28;
constexpr double star_x = 146.5, star_y = 12.5; // the middle of the star's middle pixel

// Distance to a tilted ellipse around the globe; depth > 0 in front.
double ring_at(double x, double y, double& depth) {
    double dx = x - cx, dy = y - cy;
    double u = dx * std::cos(tilt) + dy * std::sin(tilt);
    double v = -dx * std::sin(tilt) + dy * std::cos(tilt);
    // e is 1 on the ellipse, and scaling its error by ring_b gives a distance in pixels: u = 0, v
    // = 17 gives e = 17/15 and a distance of 2.
    double e = std::hypot(u / ring_a, v / ring_b);
    depth = v;
    return std::fabs(e - 1.0) * ring_b;
}

// A four-pointed star: arms 13 pixels long, three wide near the middle.
Part star_at(double x, double y) {
    const double along_x = std::fabs(x - star_x), along_y = std::fabs(y - star_y);
    auto arm = [](double along, double across) {
        return along <= 6.5 && across <= (along < 1.5 ? 1.5 : 0.5);
    };
    if (arm(along_y, along_x)) return along_y < 3.5 ? Part::star_core : Part::star_tip;
    if (arm(along_x, along_y)) return along_x < 3.5 ? Part::star_core : Part::star_tip;
    return Part::none;
}

} // namespace

Point at(double x, double y) {
    Point p;
    p.part = star_at(x, y);
    if (p.part != Part::none) return p;
    double nx = (x - cx) / r, ny = (y - cy) / r, d2 = nx * nx + ny * ny;
    double depth = 0;
    double ring = ring_at(x, y, depth);
    bool ring_here = ring < 2.2;
    if (d2 <= 1.0) {
        double nz = std::sqrt(1 - d2);
        p.light = std::max(0.0, -0.55 * nx - 0.5 * ny + 0.67 * nz);
        double lat = std::asin(-ny), lon = std::atan2(nx, nz);
        // Adding 6.5 keeps fmod's argument positive for every latitude and longitude, which reach
        // at most 6 steps of 30 degrees either way. fl and fo are 0 on a grid line and 0.5 halfway
        // between two lines.
        double fl = std::fabs(std::fmod(lat / (pi / 6) + 6.5, 1.0) - 0.5);
        double fo = std::fabs(std::fmod(lon / (pi / 6) + 6.5, 1.0) - 0.5);
        // Dividing the width by nz widens the lines where the sphere turns away near its rim, and
        // the 0.3 floor caps that widening.
        p.line = fl < 0.05 / std::max(nz, 0.3) || fo < 0.05 / std::max(nz * std::cos(lat), 0.3);
        p.part = p.light > 0.985 ? Part::glint : Part::sea;
        // The ring passes in front of the globe in its lower half.
        if (ring_here && depth > 0) p.part = ring < 1.0 ? Part::ring_near : Part::ring_far;
    } else if (ring_here) {
        p.part = ring < 1.0 ? (depth > 0 ? Part::ring_near : Part::ring_far) : Part::ring_edge;
    } else if (d2 < 1.1) {
        p.part = Part::air;
    }
    return p;
}

int colour_of(Part part) {
    switch (part) {
    case Part::air:
        return 1;
    case Part::sea:
        return 2;
    case Part::ring_edge:
        return 4;
    case Part::ring_far:
        return 5;
    case Part::ring_near:
    case Part::star_tip:
        return 6;
    case Part::glint:
    case Part::star_core:
        return 7;
    case Part::none:
        break;
    }
    return 0;
}

} // namespace ringed_globe
