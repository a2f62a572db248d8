// Any bytes as the closing logo's .spr, read as the show reads it (the first
// 8992 bytes): a header the check accepts must blit inside the bytes read and
// inside the 640x480 screen, leaving every pixel outside the logo at colour 0,
// and must show the picture the archive tool reads from the same bytes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/closing_logo.h"
#include "fuzz/fuzz_input.h"
#include "platform/machine/vga.h"
#include "tools/lib/logo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto delivered = std::uint32_t(size < logo::read_size ? size : logo::read_size);
    // Exactly the bytes read, so that a read past them is caught.
    const std::vector<std::uint8_t> bytes(data, data + delivered);
    logo::Header header{};
    char why[160];
    const bool shown = logo::check_header(bytes.data(), delivered, header, why, sizeof why);
    if (!shown) return 0;

    platform::bios_set_mode(platform::mode_planar16); // clears every plane
    set_attribute_identity();
    blit_planar_logo(bytes.data(), logo::destination);
    static std::vector<std::uint8_t> screen(640 * 480);
    platform::scan_out(screen.data());

    const std::uint32_t x0 = 8 * logo::left_byte, y0 = logo::top_row;
    const std::uint32_t w = 8u * header.row_bytes, h = header.rows;
    for (std::uint32_t y = 0; y < 480; ++y)
        for (std::uint32_t x = 0; x < 640; ++x) {
            const bool inside = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
            if (!inside && screen[y * 640 + x] != 0) fuzz::broken();
            if (screen[y * 640 + x] > 7) fuzz::broken(); // three planes: colours 0-7
        }

    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    std::string error;
    if (qvtools::logo_pixels(bytes, width, height, pixels, error)) {
        if (std::uint32_t(width) != w || std::uint32_t(height) != h) fuzz::broken();
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x)
                if (screen[(y0 + y) * 640 + x0 + x] != pixels[y * w + x]) fuzz::broken();
    }
    return 0;
}
