// The menu and everything shown under its palette: the menu picture
// (menu1.png), the text viewer's picture (menu2.png), the six lit labels
// (hilite0.png to hilite5.png), the viewer's arrows (up.png, up_hover.png,
// down.png, down_hover.png), the mouse pointer (cursor.png) and the text face
// (glyphs.png with font.font).  All of them share one palette, because the
// viewer, the sprites and the text never change the palette the menu set.
//
//     menu OUTPUT_DIR FONT_DIR
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "content/generators/art_kit.h"
#include "content/generators/menu_layout.h"

namespace {

using art::hex;
using art::Picture;
using art::Ramp;

constexpr int W = platform::linear256_width;
constexpr int H = platform::linear256_height;

using namespace menu_layout;

constexpr int label_pad = 8;       // bar margin left and right of the lettering
constexpr int label_baseline = 12; // baseline row inside the highlight

// Palette plan.
struct Plan {
    Ramp space{1, 63};
    Ramp planet{64, 48};
    Ramp air{112, 16};
    Ramp title{128, 48};
    std::uint8_t title_outline = 176;
    std::uint8_t title_shadow = 177;
    Ramp label{label_first, label_count};
    Ramp bar{194, 16};
    std::uint8_t lit_ink = menu_layout::lit_ink;
    std::uint8_t lit_glint = 211;
    std::uint8_t label_shadow = 212;
    Ramp panel{panel_first, panel_count};
    std::uint8_t text_ink = menu_layout::text_ink;
    std::uint8_t text_shadow = menu_layout::text_shadow;
    std::uint8_t heading_ink = 232;
    Ramp arrow{234, 8};
    Ramp arrow_lit{242, 8};
    std::uint8_t pointer_fill = 250;
    std::uint8_t pointer_edge = 251;
    std::uint8_t pointer_shade = 252;
    Ramp star{253, 3};
};

Plan make_palette(Picture& p) {
    Plan k;
    p.ramp(k.space.first, k.space.count,
           {hex(0x02020c), hex(0x0a0a2a), hex(0x1c1040), hex(0x301458), hex(0x182a60)});
    p.ramp(k.planet.first, k.planet.count,
           {hex(0x02040e), hex(0x061838), hex(0x0c3a6a), hex(0x2a78a8), hex(0x8ad0e8)});
    p.ramp(k.air.first, k.air.count, {hex(0x103060), hex(0x40a0e0), hex(0xc0f0ff)});
    p.ramp(k.title.first, k.title.count,
           {hex(0x3a1c04), hex(0x8a4a0c), hex(0xd89a2a), hex(0xffe27a), hex(0xfffbe8)});
    p.set_colour(k.title_outline, hex(0x100818));
    p.set_colour(k.title_shadow, hex(0x020208));
    p.ramp(k.label.first, k.label.count, {hex(0x6c88b8), hex(0xb8d0f0), hex(0xf0f8ff)});
    p.ramp(k.bar.first, k.bar.count,
           {hex(0x501000), hex(0xc04008), hex(0xff9020), hex(0xffe060), hex(0xfffce0)});
    p.set_colour(k.lit_ink, hex(0x180800));
    p.set_colour(k.lit_glint, hex(0xfff4c0));
    p.set_colour(k.label_shadow, hex(0x000008));
    p.ramp(k.panel.first, k.panel.count, {hex(0x060a1c), hex(0x0e1838), hex(0x1a2c58)});
    p.set_colour(k.text_ink, hex(0xf4ecd0));
    p.set_colour(k.text_shadow, hex(0x000004));
    p.set_colour(k.heading_ink, hex(0xffd060));
    p.ramp(k.arrow.first, k.arrow.count, {hex(0x08304a), hex(0x2090b0), hex(0xa0f0ff)});
    p.ramp(k.arrow_lit.first, k.arrow_lit.count, {hex(0x602000), hex(0xf09020), hex(0xfff0a0)});
    p.set_colour(k.pointer_fill, hex(0xffffff));
    p.set_colour(k.pointer_edge, hex(0x000000));
    p.set_colour(k.pointer_shade, hex(0xa8b8d0));
    p.ramp(k.star.first, k.star.count, {hex(0x506080), hex(0xffffff)});
    return k;
}

// Deep space with a faint violet nebula and stars: the ground of both pictures.
void draw_space(Picture& p, const Plan& k) {
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double v = std::sin(x / 41.0 + std::sin(y / 29.0) * 1.7) +
                       std::sin(y / 23.0 + x / 67.0) * 0.8 + std::sin((x - y) / 17.0) * 0.35;
            double t = 0.18 + 0.16 * v - 0.12 * (double(y) / H);
            p.at(x, y) = k.space.at(t, x, y);
        }
    unsigned s = 977u;
    for (int i = 0; i < 110; ++i) {
        s = s * 1103515245u + 12345u;
        int x = int((s >> 8) % W);
        s = s * 1103515245u + 12345u;
        int y = int((s >> 8) % H);
        s = s * 1103515245u + 12345u;
        p.at(x, y) = std::uint8_t(k.star.first + (s >> 8) % 3);
    }
}

// A globe on the dark side of its sun, lined with latitudes and longitudes;
// the labels run down its shadowed left limb.
void draw_globe(Picture& p, const Plan& k, double cx, double cy, double r) {
    const double lx = 0.80, ly = -0.40, lz = 0.45;  // light from the upper right
    const double halo = std::min(4.0, r / 6.0) / r; // a few pixels of air
    constexpr double pi = 3.14159265358979323846;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double nx = (x + 0.5 - cx) / r, ny = (y + 0.5 - cy) / r;
            double d2 = nx * nx + ny * ny;
            if (d2 > 1.0) {
                // A thin halo of air around the globe.
                double out = std::sqrt(d2) - 1.0;
                if (out < halo) p.at(x, y) = k.air.at(0.5 - 0.5 * out / halo, x, y);
                continue;
            }
            double nz = std::sqrt(1.0 - d2);
            double diffuse = std::max(0.0, nx * lx + ny * ly + nz * lz);
            double t = 0.04 + 0.85 * std::pow(diffuse, 1.6);
            double lat = std::asin(-ny);
            double lon = std::atan2(nx, nz) + 0.35;
            double fl = std::fabs(std::fmod(lat / (pi / 10) + 10.5, 1.0) - 0.5);
            double fo = std::fabs(std::fmod(lon / (pi / 9) + 10.5, 1.0) - 0.5);
            // Lines keep about one pixel wide as they curve towards the limb.
            double width = 0.02 / std::max(nz, 0.25) * 116.0 / r;
            if (fl < width * 1.2 || fo < width * 1.6 / std::max(std::cos(lat), 0.2))
                t += 0.12 + 0.2 * diffuse;
            p.at(x, y) = k.planet.at(t, x, y);
            // The limb glows where the air is seen edge-on.
            if (nz < 0.16) p.at(x, y) = k.air.at(0.25 + (0.16 - nz) * 4.0 * (0.4 + diffuse), x, y);
        }
}

struct Placed {
    art::Coverage ink;
    int x, y;    // where the coverage's corner goes
    int width;   // highlight width
    int ink_top; // first ink row in the coverage
};

Placed place_label(const art::Typeface& face, const Label& l) {
    Placed out;
    int ascent = 0;
    out.ink = face.render(l.text, 14, true, ascent);
    int left = out.ink.width, right = -1, top = out.ink.height;
    for (int j = 0; j < out.ink.height; ++j)
        for (int i = 0; i < out.ink.width; ++i)
            if (out.ink.at(i, j) >= 0.5f) {
                left = std::min(left, i);
                right = std::max(right, i);
                top = std::min(top, j);
            }
    out.x = l.x + label_pad - left;
    out.y = l.y + label_baseline - ascent;
    out.width = (right - left + 1) + 1 + 2 * label_pad;
    out.ink_top = top;
    return out;
}

// The label as the menu shows it: pale steel lettering with a shadow.
void draw_label_dark(Picture& p, const Plan& k, const Placed& l) {
    for (int j = -1; j < l.ink.height + 1; ++j)
        for (int i = -1; i < l.ink.width + 1; ++i) {
            int x = l.x + i, y = l.y + j;
            if (l.ink.at(i, j) >= 0.5f)
                p.set(x, y, k.label.flat(1.0 - (j - l.ink_top) / 14.0 * 0.7));
            else if (l.ink.at(i - 1, j - 1) >= 0.5f)
                p.set(x, y, k.label_shadow);
        }
}

// The label lit: a copper bar with rounded ends and engraved lettering.
void draw_label_lit(Picture& p, const Plan& k, const Label& at, const Placed& l) {
    const double radius = label_height / 2.0;
    for (int j = 0; j < label_height; ++j)
        for (int i = 0; i < l.width; ++i) {
            double cy = j + 0.5 - radius;
            double cx = 0;
            if (i + 0.5 < radius) cx = i + 0.5 - radius;
            if (i + 0.5 > l.width - radius) cx = i + 0.5 - (l.width - radius);
            if (cx * cx + cy * cy > radius * radius) continue;
            double t = 1.0 - std::fabs(cy) / radius;
            p.set(at.x + i, at.y + j, k.bar.flat(0.15 + 0.85 * t));
        }
    for (int j = -1; j < l.ink.height + 1; ++j)
        for (int i = -1; i < l.ink.width + 1; ++i) {
            int x = l.x + i, y = l.y + j;
            if (l.ink.at(i, j) >= 0.5f)
                p.set(x, y, k.lit_ink);
            else if (l.ink.at(i - 1, j - 1) >= 0.5f)
                p.set(x, y, k.lit_glint);
        }
}

void draw_heading(Picture& p, const Plan& k, const art::Typeface& serif) {
    art::TitleStyle s;
    s.fill = k.title;
    s.chrome = true;
    s.outline = k.title_outline;
    s.shadow = k.title_shadow;
    s.shadow_dx = 2;
    s.shadow_dy = 2;
    const std::string text = "Quorvane Skelwyn Tour '97";
    int size = 24;
    for (; size > 12; --size) {
        int ascent = 0;
        if (serif.render(text, size, false, ascent).width <= W - 16) break;
    }
    art::draw_title_centred(p, serif, text, size, W / 2, 6, s);
}

// The viewer's text face: hinted one-bit DejaVu Sans with a drop shadow to the
// lower right.  A glyph's advance is its inked width, so the shadow column is
// also the gap between letters.
struct FaceSheet {
    Picture sheet{1, 1};
    int cell_w = 0, cell_h = 0, columns = 16, space = 4;
    std::vector<unsigned> codes;
};

constexpr int text_size = 11;
constexpr int text_baseline = 10;

// The texts are DOS text: their bytes above 127 are code page 437.  The face
// covers its letters and signs (128-175) and its Greek and mathematics
// (224-254); the box-drawing run between them cannot join up in a
// proportional face and is left out.
constexpr unsigned cp437_high[2][48] = {
    {0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB,
     0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4,
     0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5,
     0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
     0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB},
    {0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9,
     0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321,
     0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0}};

FaceSheet make_face(const art::Typeface& face, const Plan& k, const Picture& palette_of) {
    FaceSheet f;
    std::vector<unsigned> unicode;
    for (unsigned c = 33; c <= 126; ++c) {
        f.codes.push_back(c);
        unicode.push_back(c);
    }
    for (unsigned c = 128; c <= 175; ++c) {
        f.codes.push_back(c);
        unicode.push_back(cp437_high[0][c - 128]);
    }
    for (unsigned c = 224; c <= 254; ++c) {
        f.codes.push_back(c);
        unicode.push_back(cp437_high[1][c - 224]);
    }
    struct G {
        art::Coverage ink;
        int left, top;
    };
    std::vector<G> glyphs;
    int widest = 0;
    for (unsigned c : unicode) {
        G g;
        int adv = 0;
        g.ink = face.glyph(c, text_size, true, g.left, g.top, adv);
        widest = std::max(widest, g.ink.width);
        glyphs.push_back(std::move(g));
    }
    f.cell_w = widest + 1;
    f.cell_h = 13;
    const int rows = int((f.codes.size() + f.columns - 1) / f.columns);
    f.sheet = Picture(f.cell_w * f.columns, f.cell_h * rows);
    f.sheet.copy_palette(palette_of);
    for (std::size_t n = 0; n < glyphs.size(); ++n) {
        const G& g = glyphs[n];
        const int ox = int(n % f.columns) * f.cell_w, oy = int(n / f.columns) * f.cell_h;
        // Ink starts in the cell's first column; rows follow the baseline.
        auto put = [&](int x, int y, std::uint8_t v) {
            if (x >= 0 && y >= 0 && x < f.cell_w && y < f.cell_h) f.sheet.at(ox + x, oy + y) = v;
        };
        const int dy = text_baseline - g.top;
        for (int y = 0; y < g.ink.height; ++y)
            for (int x = 0; x < g.ink.width; ++x)
                if (g.ink.at(x, y) >= 0.5f) put(x + 1, y + dy + 1, k.text_shadow);
        for (int y = 0; y < g.ink.height; ++y)
            for (int x = 0; x < g.ink.width; ++x)
                if (g.ink.at(x, y) >= 0.5f) put(x, y + dy, k.text_ink);
    }
    return f;
}

// Draws text with the face the way the show's font does: each glyph at the
// pen, the pen moving on by the glyph's inked width.
// With recolour set, the ink (not the shadow) takes that colour.
int draw_with_face(Picture& p, const FaceSheet& f, const std::string& text, int x, int y,
                   std::uint8_t ink = 0, std::uint8_t recolour = 0) {
    int pen = x;
    for (unsigned char c : text) {
        if (c == ' ') {
            pen += f.space;
            continue;
        }
        auto it = std::find(f.codes.begin(), f.codes.end(), unsigned(c));
        if (it == f.codes.end()) continue;
        const int n = int(it - f.codes.begin());
        const int ox = (n % f.columns) * f.cell_w, oy = (n / f.columns) * f.cell_h;
        int left = f.cell_w, right = -1;
        for (int i = 0; i < f.cell_w; ++i)
            for (int j = 0; j < f.cell_h; ++j)
                if (f.sheet.at(ox + i, oy + j) != 0) {
                    left = std::min(left, i);
                    right = std::max(right, i);
                }
        for (int j = 0; j < f.cell_h; ++j)
            for (int i = 0; i < f.cell_w; ++i) {
                std::uint8_t v = f.sheet.at(ox + i, oy + j);
                if (v == 0) continue;
                if (recolour != 0 && v == ink) v = recolour;
                p.set(pen + i, y + j, v);
            }
        if (right >= 0) pen += right - left + 1;
    }
    return pen - x;
}

// The viewer: a glass page on the left, the arrows' column on the right.
constexpr int page_x0 = 3, page_y0 = 3, page_x1 = 275, page_y1 = 184;

void draw_viewer(Picture& p, const Plan& k, const FaceSheet& face) {
    draw_space(p, k);
    for (int y = page_y0; y <= page_y1; ++y)
        for (int x = page_x0; x <= page_x1; ++x) {
            bool edge_lit = x == page_x0 || y == page_y0;
            bool edge_dark = x == page_x1 || y == page_y1;
            bool corner = (x == page_x0 || x == page_x1) && (y == page_y0 || y == page_y1);
            if (corner) continue;
            if (edge_lit) {
                p.at(x, y) = k.air.flat(0.8);
            } else if (edge_dark) {
                p.at(x, y) = k.air.flat(0.05);
            } else {
                double t = 0.35 + 0.65 * (1.0 - double(y - page_y0) / (page_y1 - page_y0)) -
                           0.25 * double(x - page_x0) / (page_x1 - page_x0);
                p.at(x, y) = k.panel.at(t * 0.9, x, y);
            }
        }
    // The way back, named beneath the page.
    const std::string hint = "Right button: back to the menu";
    int w = 0;
    {
        Picture scratch(W, 20);
        w = draw_with_face(scratch, face, hint, 0, 0);
    }
    draw_with_face(p, face, hint, (page_x0 + page_x1) / 2 - w / 2, 187, k.text_ink, k.heading_ink);
    // The arrows' column: a slim bar of air between two small globes.
    for (int y = 30; y < 168; ++y)
        for (int x = 296; x <= 298; ++x)
            p.at(x, y) = k.air.flat(x == 297 ? 0.55 : 0.2);
    draw_globe(p, k, 297.5, 30, 14);
    draw_globe(p, k, 297.5, 168, 10);
}

// An arrow button at (x, y): a bevelled triangle pointing up or down.
void draw_arrow(Picture& p, const Plan& k, int x, int y, bool up, bool lit) {
    const Ramp& r = lit ? k.arrow_lit : k.arrow;
    // The first two columns stay bare: a page turn repaints them.
    const double cx = x + 2 + (arrow_w - 2) / 2.0;
    const double half = (arrow_w - 2) / 2.0 - 2;
    const int top = y + 3, bottom = y + arrow_h - 4;
    const double h = bottom - top;
    auto inside = [&](double px, double py) {
        double v = (py - top) / h; // 0 at the top edge of the box, 1 at the bottom
        if (v < 0 || v > 1) return false;
        double reach = up ? v * half : (1 - v) * half;
        return std::fabs(px - cx) <= reach;
    };
    for (int py = y; py < y + arrow_h; ++py)
        for (int px = x + 2; px < x + arrow_w; ++px) {
            double sx = px + 0.5, sy = py + 0.5;
            if (inside(sx, sy)) {
                // Bevel: lit from the top left.
                bool lit_edge = !inside(sx - 1.5, sy - 1.5);
                bool dark_edge = !inside(sx + 1.5, sy + 1.5);
                double t = 0.55 - 0.35 * ((sy - top) / h) + 0.2 * (cx - sx) / half;
                if (lit_edge)
                    t = 1.0;
                else if (dark_edge)
                    t = 0.05;
                p.at(px, py) = r.flat(t);
            } else if (inside(sx - 1, sy) || inside(sx + 1, sy) || inside(sx, sy - 1) ||
                       inside(sx, sy + 1) || inside(sx - 1, sy - 1) || inside(sx + 1, sy + 1)) {
                p.at(px, py) = k.pointer_edge;
            } else if (inside(sx - 2, sy - 2)) {
                p.at(px, py) = k.label_shadow;
            }
        }
}

// The mouse pointer: white, edged in black, crisp at one pixel a dot.
Picture make_pointer(const Plan& k, const Picture& palette_of) {
    static const char* shape[] = {
        "X.........", "XX........", "XOX.......", "XOOX......", "XOOOX.....", "XOOOOX....",
        "XOOOOOX...", "XOOOOOOX..", "XOOOOOOOX.", "XOOOOOXXXX", "XOOXOOX...", "XOX.XOOX..",
        "XX..XOOX..", "X....XOOX.", ".....XOOX.", "......XX..",
    };
    const int h = int(sizeof shape / sizeof shape[0]), w = 10;
    Picture c(w, h);
    c.copy_palette(palette_of);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            char ch = shape[y][x];
            // The fill shades a touch towards its lower right, for depth.
            if (ch == 'X')
                c.at(x, y) = k.pointer_edge;
            else if (ch == 'O')
                c.at(x, y) = (x + y > 11) ? k.pointer_shade : k.pointer_fill;
        }
    return c;
}

} // namespace

int main(int argc, char** argv) {
    const char* me = "menu";
    if (argc != 3) return art::fail(me, "usage: menu OUTPUT_DIR FONT_DIR");
    const std::string out = std::string(argv[1]) + "/";
    const std::string fonts = argv[2];
    art::Typeface bold(fonts + "/DejaVuSans-Bold.ttf");
    art::Typeface serif(fonts + "/DejaVuSerif-Bold.ttf");
    art::Typeface sans(fonts + "/DejaVuSans.ttf");
    if (!bold.ok() || !serif.ok() || !sans.ok())
        return art::fail(me, "the DejaVu faces cannot be read from " + fonts);

    Picture menu(W, H);
    const Plan k = make_palette(menu);
    draw_space(menu, k);
    draw_globe(menu, k, 178, 142, 116);
    draw_heading(menu, k, serif);
    Picture lit = menu;
    std::vector<Placed> placed;
    for (const Label& l : labels) {
        placed.push_back(place_label(bold, l));
        if (l.x + placed.back().width > W)
            return art::fail(me, std::string("the label '") + l.text + "' runs off the screen");
        draw_label_dark(menu, k, placed.back());
        draw_label_dark(lit, k, placed.back());
        draw_label_lit(lit, k, l, placed.back());
    }

    std::string error;
    auto save = [&](const Picture& p, const std::string& name) {
        return p.save(out + name, error);
    };
    if (!save(menu, "menu1.png")) return art::fail(me, error);
    for (int i = 0; i < entry_count; ++i) {
        Picture sprite =
            lit.crop(labels[i].x, labels[i].y, placed[std::size_t(i)].width, label_height);
        if (!save(sprite, "hilite" + std::to_string(i) + ".png")) return art::fail(me, error);
    }

    FaceSheet face = make_face(sans, k, menu);
    Picture viewer(W, H);
    viewer.copy_palette(menu);
    draw_viewer(viewer, k, face);
    if (!save(viewer, "menu2.png")) return art::fail(me, error);
    struct Arrow {
        const char* name;
        int x, y;
        bool up, lit;
    } arrows[] = {{"up.png", viewer_layout::up_x, viewer_layout::up_y, true, false},
                  {"up_hover.png", viewer_layout::up_x, viewer_layout::up_y, true, true},
                  {"down.png", viewer_layout::down_x, viewer_layout::down_y, false, false},
                  {"down_hover.png", viewer_layout::down_x, viewer_layout::down_y, false, true}};
    for (const Arrow& a : arrows) {
        Picture with = viewer;
        draw_arrow(with, k, a.x, a.y, a.up, a.lit);
        if (!save(with.crop(a.x, a.y, arrow_w, arrow_h), a.name)) return art::fail(me, error);
    }
    if (!save(make_pointer(k, menu), "cursor.png")) return art::fail(me, error);

    if (!save(face.sheet, "glyphs.png")) return art::fail(me, error);
    std::FILE* f = std::fopen((out + "font.font").c_str(), "w");
    if (!f) return art::fail(me, out + "font.font: cannot create the file");
    std::fprintf(f,
                 "# The viewer's text face: DejaVu Sans at %d pixels, one-bit, with a shadow\n"
                 "# ASCII, then code page 437's letters, signs, Greek and mathematics\n"
                 "sheet glyphs.png\ncell %d %d\ncolumns %d\nchars 33 126\nchars 128 175\n"
                 "chars 224 254\nspace %d\n",
                 text_size, face.cell_w, face.cell_h, face.columns, face.space);
    if (std::fclose(f) != 0) return art::fail(me, out + "font.font: cannot write the file");
    return 0;
}
