// The drawing kit the show's picture generators share: 256-colour pictures
// built from palette ramps with ordered dithering, coverage maps for lettering
// and shapes, and lettering rendered through FreeType.  Everything here runs
// at build time only; the show itself reads the converted archive entries.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace art {

struct Rgb {
    double r = 0, g = 0, b = 0; // 0 to 1
};

Rgb mix(Rgb a, Rgb b, double t);
Rgb hex(std::uint32_t rrggbb);
double clamp01(double v);
double smoothstep(double e0, double e1, double v);

// 8x8 ordered-dither threshold in [0, 1).
double bayer(int x, int y);

// A run of palette entries that shades one material from dark to light.
struct Ramp {
    int first = 0;
    int count = 1;
    // The entry for level t (0 to 1) at pixel (x, y), dithered between the
    // two nearest entries so that 16 entries read like a smooth gradient.
    std::uint8_t at(double t, int x, int y) const;
    // The entry for level t without dithering.
    std::uint8_t flat(double t) const;
};

class Picture {
  public:
    Picture(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    std::uint8_t& at(int x, int y) { return pixels_[std::size_t(y) * std::size_t(width_) + x]; }
    std::uint8_t at(int x, int y) const {
        return pixels_[std::size_t(y) * std::size_t(width_) + x];
    }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    void set(int x, int y, std::uint8_t v) {
        if (inside(x, y)) at(x, y) = v;
    }
    void fill(std::uint8_t v);

    void set_colour(int index, Rgb c);
    Rgb colour(int index) const;
    // Fills count entries from first with colours through the evenly spaced stops.
    Ramp ramp(int first, int count, const std::vector<Rgb>& stops);
    const std::vector<std::uint8_t>& palette() const { return palette_; }
    void copy_palette(const Picture& other) { palette_ = other.palette_; }
    // Keeps only the first n entries in the file (a picture of few colours).
    void trim_palette(int n) { palette_.resize(std::size_t(n) * 3); }

    // The w x h area at (x, y), with this picture's palette.
    Picture crop(int x, int y, int w, int h) const;
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }

    // An 8-bit indexed PNG; false with the reason in error.
    bool save(const std::string& path, std::string& error) const;

  private:
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
    std::vector<std::uint8_t> palette_; // 768 bytes, 8-bit levels
};

// A true-colour picture with transparency (what a desktop icon is), written
// as an 8-bit RGBA PNG: four bytes a pixel, rows top to bottom.
bool save_rgba(const std::string& path, int width, int height,
               const std::vector<std::uint8_t>& rgba, std::string& error);

// How much of each pixel a shape or a piece of lettering covers, 0 to 1.
struct Coverage {
    int width = 0;
    int height = 0;
    std::vector<float> a;

    Coverage() = default;
    Coverage(int w, int h) : width(w), height(h), a(std::size_t(w) * std::size_t(h), 0.0f) {}
    float at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0.0f;
        return a[std::size_t(y) * std::size_t(width) + x];
    }
    float& ref(int x, int y) { return a[std::size_t(y) * std::size_t(width) + x]; }
    // The coverage grown by radius pixels (a round brush): outlines and halos.
    Coverage grown(int radius) const;
    // The coverage softened by a box of the given radius, twice: glows.
    Coverage blurred(int radius) const;
};

// Lettering through FreeType from a TrueType file.
class Typeface {
  public:
    explicit Typeface(const std::string& path);
    ~Typeface();
    Typeface(const Typeface&) = delete;
    Typeface& operator=(const Typeface&) = delete;

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

    // A line of text at a pixel size; ascent is the baseline's row within the
    // result.  mono renders hinted one-bit glyphs (crisp at small sizes).
    Coverage render(const std::string& text, int pixel_size, bool mono, int& ascent,
                    int tracking = 0) const;
    // One character on its own: the coverage of its ink box, with left and
    // top the box's offsets from the pen and the baseline (top grows upwards).
    Coverage glyph(unsigned code, int pixel_size, bool mono, int& left, int& top,
                   int& advance) const;
    int line_metrics(int pixel_size, int& ascent, int& descent) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool ok_ = false;
    std::string error_;
};

// Shaded title lettering: a ramp-filled face lit from the top left, a dark
// outline and a drop shadow, the way title screens were lettered.
struct TitleStyle {
    Ramp fill;
    // Chrome: bright sky above the middle line, dark ground below it.
    bool chrome = false;
    std::uint8_t outline = 0;
    int outline_radius = 1;
    std::uint8_t shadow = 0;
    int shadow_dx = 3;
    int shadow_dy = 3;
    bool has_shadow = true;
};
// Draws lettering whose coverage's top-left corner goes to (x, y).
void draw_title(Picture& p, const Coverage& text, int x, int y, const TitleStyle& style);

// Lettering centred on column cx with its top at y; returns its width.
int draw_title_centred(Picture& p, const Typeface& face, const std::string& text, int size, int cx,
                       int y, const TitleStyle& style, int tracking = 0);

// Writes an error line for the generator named and returns 1.
int fail(const char* program, const std::string& message);

} // namespace art
