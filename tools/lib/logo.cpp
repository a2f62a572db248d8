/*
 * Converts between an indexed pixel grid and the planar logo layout the show reads, in both
 * directions. logo_bytes checks the size, the byte limit and the colours. It then writes a header
 * (signature, row bytes, rows, data offset) followed by each plane in turn, row by row, eight
 * pixels a byte with the leftmost pixel in the high bit. logo_pixels reads the same header, checks
 * the same limits against the data offset it finds, and ORs each plane's bits back into colour
 * values. check_size is shared, so both directions refuse the same dimensions.
 */
#include "tools/lib/logo.h"

#include <cstring>

namespace qvtools {

namespace {

// Stored low byte first.
void store_u16(std::vector<std::uint8_t>& out, std::uint32_t at, std::uint32_t v) {
    out[at] = std::uint8_t(v);
    out[at + 1] = std::uint8_t(v >> 8);
}

// Why a logo of these dimensions cannot be shown, or an empty string.
std::string check_size(std::uint32_t row_bytes, std::uint32_t rows) {
    if (row_bytes == 0 || rows == 0) return "the logo is empty";
    if (row_bytes > Logo::most_row_bytes)
        return "the logo is " + std::to_string(row_bytes * 8) + " pixels wide; at most " +
               std::to_string(Logo::most_row_bytes * 8) + " fit the screen";
    if (rows > Logo::most_rows)
        return "the logo is " + std::to_string(rows) + " rows high; at most " +
               std::to_string(Logo::most_rows) + " fit the screen";
    return {};
}

} // namespace

bool logo_bytes(int width, int height, const std::vector<std::uint8_t>& pixels,
                std::vector<std::uint8_t>& out, std::string& error) {
    // The pixels must fill width x height exactly; a short or long buffer is treated like an empty
    // logo.
    if (width <= 0 || height <= 0 || pixels.size() != std::size_t(width) * std::size_t(height)) {
        error = "the logo is empty";
        return false;
    }
    // Each plane byte holds 8 pixels, so a row must be a whole number of bytes.
    if (width % 8 != 0) {
        error = "the logo is " + std::to_string(width) +
                " pixels wide; its width must be a multiple of 8";
        return false;
    }
    const auto row_bytes = std::uint32_t(width) / 8;
    const auto rows = std::uint32_t(height);
    error = check_size(row_bytes, rows);
    if (!error.empty()) return false;
    // A 64x16 logo has 8 row bytes, and with its three planes that is 3*16*8 = 384 bytes after the
    // header.
    const std::uint32_t total = Logo::header_size + std::uint32_t(logo::planes) * rows * row_bytes;
    if (total > Logo::most_bytes_read) {
        error = "the logo is " + std::to_string(width) + "x" + std::to_string(height) +
                " pixels: its header and three planes take " + std::to_string(total) +
                " bytes, and the show reads only " + std::to_string(Logo::most_bytes_read);
        return false;
    }
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // Each colour must fit the planes' bits; the message allows 0 to 7.
        if (pixels[i] > Logo::most_colour) {
            error = "pixel (" + std::to_string(i % std::size_t(width)) + ", " +
                    std::to_string(i / std::size_t(width)) + ") has colour " +
                    std::to_string(pixels[i]) + "; a logo uses colours 0 to 7 only";
            return false;
        }
    }
    // The header's fields where the show reads them; the bytes it does not
    // read are the signature and zeros.
    out.assign(Logo::header_size, 0);
    // The -1 leaves out the string's terminating zero.
    std::memcpy(out.data(), Logo::signature, sizeof Logo::signature - 1);
    store_u16(out, logo::row_bytes_at, row_bytes);
    store_u16(out, logo::rows_at, rows);
    // The planes start right after the header.
    store_u16(out, logo::data_offset_at, Logo::header_size);
    for (int plane = 0; plane < logo::planes; ++plane) {
        for (std::uint32_t y = 0; y < rows; ++y) {
            for (std::uint32_t b = 0; b < row_bytes; ++b) {
                std::uint8_t byte = 0;
                for (std::uint32_t bit = 0; bit < 8; ++bit) {
                    const std::uint8_t p = pixels[y * std::uint32_t(width) + b * 8 + bit];
                    // Pixel b*8 goes into bit 7 of its byte; a pixel of colour 5 (binary 101) sets
                    // its bit in planes 0 and 2 only.
                    byte = std::uint8_t(byte | (((p >> plane) & 1u) << (7 - bit)));
                }
                out.push_back(byte);
            }
        }
    }
    return true;
}

bool logo_pixels(const std::vector<std::uint8_t>& spr, int& width, int& height,
                 std::vector<std::uint8_t>& pixels, std::string& error) {
    // The header must be present before any of its fields are read.
    if (spr.size() < Logo::header_size) {
        error = "the logo holds " + std::to_string(spr.size()) + " bytes, less than its " +
                std::to_string(Logo::header_size) + "-byte header";
        return false;
    }
    auto u16 = [&spr](std::size_t at) { return std::uint32_t(spr[at] | (spr[at + 1] << 8)); };
    const std::uint32_t row_bytes = u16(logo::row_bytes_at), rows = u16(logo::rows_at),
                        data_offset = u16(logo::data_offset_at);
    error = check_size(row_bytes, rows);
    if (!error.empty()) return false;
    // The end is computed from the offset the file stores, not from header_size.
    const std::uint32_t end = data_offset + std::uint32_t(logo::planes) * rows * row_bytes;
    if (end > Logo::most_bytes_read) {
        error = "the logo's planes end at byte " + std::to_string(end) + ", past the " +
                std::to_string(Logo::most_bytes_read) + " bytes the show reads";
        return false;
    }
    // The planes must lie within the bytes actually given.
    if (end > spr.size()) {
        error = "the logo's planes end at byte " + std::to_string(end) + ", past its " +
                std::to_string(spr.size()) + " bytes";
        return false;
    }
    width = int(row_bytes * 8);
    height = int(rows);
    // Starts at zero, so the planes' bits can be ORed in to build each colour.
    pixels.assign(std::size_t(width) * std::size_t(height), 0);
    std::size_t at = data_offset;
    for (int plane = 0; plane < logo::planes; ++plane) {
        for (std::uint32_t y = 0; y < rows; ++y) {
            for (std::uint32_t b = 0; b < row_bytes; ++b, ++at) {
                for (std::uint32_t bit = 0; bit < 8; ++bit) {
                    // A set bit in plane p adds 1 << p; bits in planes 0 and 2 give colour 5.
                    if ((spr[at] >> (7 - bit)) & 1u)
                        pixels[y * row_bytes * 8 + b * 8 + bit] |= std::uint8_t(1u << plane);
                }
            }
        }
    }
    return true;
}

} // namespace qvtools
