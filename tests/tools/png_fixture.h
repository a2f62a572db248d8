// Indexed PNG sources for the conversion tests, and the one kind of file the
// conversions must refuse: a PNG in direct (RGB) colour.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/png_file.h"
#include "tests/support/temp_dir.h"

namespace qvtest {

// A width x height picture whose pixels are pixel(x, y), under a palette of
// `entries` colours with 8-bit levels that are not all DAC-exact.
template <class F>
platform::IndexedPng indexed_picture(int width, int height, int entries, F pixel) {
    platform::IndexedPng png;
    png.width = width;
    png.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            png.pixels.push_back(std::uint8_t(pixel(x, y)));
    for (int i = 0; i < entries; ++i) {
        png.palette.push_back(std::uint8_t(i));
        png.palette.push_back(std::uint8_t(255 - i));
        png.palette.push_back(std::uint8_t(i * 7));
    }
    return png;
}

inline std::string write_png(const TempDir& dir, const std::string& name,
                             const platform::IndexedPng& png) {
    std::string error;
    if (!platform::write_indexed_png(dir.file(name), png, error)) std::abort();
    return dir.file(name);
}

inline platform::IndexedPng read_png(const std::string& path) {
    platform::IndexedPng png;
    std::string error;
    if (!platform::read_indexed_png(path, png, error)) png.width = -1;
    return png;
}

inline std::string write_rgb_png(const TempDir& dir, const std::string& name) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 4;
    image.height = 2;
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(4 * 2 * 3, 200);
    if (!png_image_write_to_file(&image, dir.file(name).c_str(), 0, rgb.data(), 0, nullptr))
        std::abort();
    return dir.file(name);
}

} // namespace qvtest
