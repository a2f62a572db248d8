/*
 * Writes and reads 8-bit palette PNGs through libpng. An error makes the callback store libpng's
 * message and longjmp back to the setjmp in the calling function, which frees the libpng
 * structures and reports the message. Writing checks the picture before any file is touched, then
 * writes either to a file it creates at the path or to a file already open. Reading refuses
 * non-palette types, unpacks low bit depths to one byte a pixel, copies the palette, and checks
 * every index. It fills the caller's image only after all of this succeeds, so a failure leaves
 * the image unchanged.
 */
#include "platform/files/png_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

namespace platform {

namespace {

// Closes the file on every return path, including those after a longjmp.
struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// libpng reports errors by longjmp; the message is kept for the caller.
void on_png_error(png_structp png, png_const_charp message) {
    // The error pointer is the local png_error string given when the struct was made.
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    if (error) *error = message;
    // Does not return: control comes back at that function's setjmp, which then returns 1.
    png_longjmp(png, 1);
}

// Warnings are dropped; only errors stop a read or write.
void on_png_warning(png_structp, png_const_charp) {}

const char* colour_type_name(int type) {
    switch (type) {
    case PNG_COLOR_TYPE_GRAY:
        return "greyscale";
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return "greyscale with alpha";
    case PNG_COLOR_TYPE_RGB:
        return "RGB";
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return "RGBA";
    default:
        return "not indexed";
    }
}

// Checked before any file is created, so that a bad picture leaves none.
bool can_write(const std::string& path, const IndexedPng& image, std::string& error) {
    const std::size_t entries = image.palette.size() / 3;
    // For example, 320 x 200 needs exactly 64000 pixels; 768 palette bytes give 256 entries and
    // pass, while 770 fail the multiple-of-3 check.
    if (image.width > 0 && image.height > 0 &&
        image.pixels.size() == std::size_t(image.width) * std::size_t(image.height) &&
        entries >= 1 && entries <= 256 && image.palette.size() % 3 == 0)
        return true;
    error = path + ": not a valid indexed picture to write";
    return false;
}

} // namespace

bool write_indexed_png(const std::string& path, const IndexedPng& image, std::string& error) {
    if (!can_write(path, image, error)) return false;
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        error = path + ": cannot create the file";
        return false;
    }
    return write_indexed_png(file.get(), path, image, error);
}

bool write_indexed_png(std::FILE* file, const std::string& path, const IndexedPng& image,
                       std::string& error) {
    // Checked again because this overload can also be called directly.
    if (!can_write(path, image, error)) return false;
    const std::size_t entries = image.palette.size() / 3;
    std::string png_error;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &png_error, on_png_error, on_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = path + ": out of memory";
        return false;
    }
    // Returns nonzero after on_png_error's longjmp; the structures are freed here because the
    // normal path below is cut short.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = path + ": " + png_error;
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // A fixed array of 256 is enough because can_write allows at most 256 entries.
    png_color colours[256];
    for (std::size_t i = 0; i < entries; ++i) {
        colours[i].red = image.palette[3 * i];
        colours[i].green = image.palette[3 * i + 1];
        colours[i].blue = image.palette[3 * i + 2];
    }
    png_set_PLTE(png, info, colours, int(entries));
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        png_write_row(png, image.pixels.data() + std::size_t(y) * std::size_t(image.width));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // libpng writes through stdio buffering, so a failed write may only show up at the flush or in
    // the stream's error flag.
    if (std::fflush(file) != 0 || std::ferror(file)) {
        error = path + ": write error";
        return false;
    }
    return true;
}

bool read_indexed_png(const std::string& path, IndexedPng& image, std::string& error) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = "cannot open '" + path + "': " + std::strerror(errno);
        return false;
    }
    std::string png_error;
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &png_error, on_png_error, on_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = path + ": out of memory";
        return false;
    }
    // Kept outside the setjmp frame so that a longjmp cannot leave it half-built.
    std::vector<std::uint8_t> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = path + ": not a readable PNG (" + png_error + ")";
        return false;
    }
    png_init_io(png, file.get());
    // Larger dimensions go through the error handler, which also limits the size of rows.
    png_set_user_limits(png, 16384, 16384);
    png_read_info(png, info);
    const int type = png_get_color_type(png, info);
    if (type != PNG_COLOR_TYPE_PALETTE) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = path + ": the PNG is " + colour_type_name(type) + ", not indexed (palette) colour";
        return false;
    }
    png_set_packing(png); // 1, 2 and 4-bit indices become one byte each
    // After this, the width and rows reflect the unpacking to one byte a pixel.
    png_read_update_info(png, info);
    const int width = int(png_get_image_width(png, info));
    const int height = int(png_get_image_height(png, info));
    png_colorp colours = nullptr;
    int entries = 0;
    png_get_PLTE(png, info, &colours, &entries);
    rows.resize(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        png_read_row(png, rows.data() + std::size_t(y) * std::size_t(width), nullptr);
    }
    png_read_end(png, nullptr);
    std::vector<std::uint8_t> palette(std::size_t(entries) * 3);
    for (int i = 0; i < entries; ++i) {
        palette[3 * std::size_t(i)] = colours[i].red;
        palette[3 * std::size_t(i) + 1] = colours[i].green;
        palette[3 * std::size_t(i) + 2] = colours[i].blue;
    }
    // The palette is copied before this point because colours points into memory owned by info.
    png_destroy_read_struct(&png, &info, nullptr);
    for (std::uint8_t p : rows) {
        // For example, with a 16-entry palette a pixel of index 20 is refused.
        if (p >= entries) {
            error = path + ": a pixel uses colour " + std::to_string(p) + " beyond the palette's " +
                    std::to_string(entries) + " entries";
            return false;
        }
    }
    image.width = width;
    image.height = height;
    image.pixels = std::move(rows);
    image.palette = std::move(palette);
    return true;
}

} // namespace platform
