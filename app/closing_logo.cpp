#include "app/closing_logo.h"

#include <cstdio>
#include <memory>

#include "app/entry_stream.h"
#include "app/show_content.h"
#include "gfx/palette.h"
#include "gfx/screen.h"
#include "platform/machine/vga.h"
#include "ui/presentation.h"

namespace {

using namespace platform::vga_port;
using namespace platform::vga_register;

std::uint16_t u16_at(const std::uint8_t* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}

// Reading 3DAh sets the attribute controller's flip-flop back to "index".
void reset_attribute_flip_flop() {
    (void)platform::port_in(input_status_1);
}

} // namespace

namespace logo {

bool check_header(const std::uint8_t* data, std::uint32_t delivered, Header& header, char* why,
                  std::uint32_t why_size) {
    if (delivered < header_size) {
        std::snprintf(why, why_size, "%u bytes, shorter than the %u-byte header", delivered,
                      header_size);
        return false;
    }
    header.row_bytes = u16_at(data + row_bytes_at);
    header.rows = u16_at(data + rows_at);
    header.data_offset = u16_at(data + data_offset_at);
    // At most 65535 * 65535 * 3 + 65535: no overflow in 64 bits.
    const std::uint64_t end =
        std::uint64_t(header.data_offset) + std::uint64_t(planes) * header.rows * header.row_bytes;
    if (end > delivered) {
        std::snprintf(why, why_size, "its planes need %llu bytes but only %u were read",
                      static_cast<unsigned long long>(end), delivered);
        return false;
    }
    if (left_byte + header.row_bytes > display_row_bytes || top_row + header.rows > display_rows) {
        std::snprintf(why, why_size, "%u x %u pixels do not fit the screen from pixel (%u, %u)",
                      8u * header.row_bytes, unsigned(header.rows), 8u * left_byte, top_row);
        return false;
    }
    return true;
}

} // namespace logo

void write_graphics_controller(std::uint8_t index, std::uint8_t value) {
    platform::port_out(graphics_index, index);
    platform::port_out(graphics_data, value);
}

void set_attribute_identity() {
    reset_attribute_flip_flop();
    platform::port_out(attribute_index, attribute_mode_control);
    const std::uint8_t mode =
        std::uint8_t(platform::port_in(attribute_data_read) | mode_control_palette_bits_select);
    reset_attribute_flip_flop();
    platform::port_out(attribute_index, attribute_mode_control);
    platform::port_out(attribute_index, mode);
    for (std::uint8_t i = 0; i < attribute_palette_count; ++i) {
        reset_attribute_flip_flop();
        platform::port_out(attribute_index, i);
        platform::port_out(attribute_index, i);
    }
    // Index 0 with the display bit: the picture shows again.
    reset_attribute_flip_flop();
    platform::port_out(attribute_index, attribute_display_on);
}

void blit_planar_logo(const std::uint8_t* data, std::uint32_t destination) {
    const std::uint32_t row_bytes = u16_at(data + logo::row_bytes_at);
    const std::uint32_t rows = u16_at(data + logo::rows_at);
    const std::uint8_t* source = data + u16_at(data + logo::data_offset_at);

    // Every bit from the processor; the other registers keep the mode set's
    // write mode 0.
    write_graphics_controller(graphics_bit_mask, 0xFF);
    platform::port_out(sequencer_index, sequencer_map_mask);
    for (std::int32_t plane = 0; plane < logo::planes; ++plane) {
        platform::port_out(sequencer_data, std::uint8_t(1u << plane));
        std::uint32_t at = destination;
        for (std::uint32_t row = 0; row < rows; ++row) {
            for (std::uint32_t b = 0; b < row_bytes; ++b)
                platform::display_write(at++, *source++);
            at += logo::display_row_bytes - row_bytes;
        }
    }
}

void show_closing_logo() {
    Presentation& p = presentation();

    // Zero-filled, so that bytes past a short file read as 0.
    auto buffer = std::make_unique<std::uint8_t[]>(logo::buffer_size);
    const std::uint32_t delivered = entry_stream(entry::logo)->read(buffer.get(), logo::read_size);

    Palette logo_palette;
    logo_palette.load_pal(entry_stream(entry::logo_palette).get());

    logo::Header header;
    char why[160];
    if (!logo::check_header(buffer.get(), delivered, header, why, sizeof why)) {
        std::fprintf(stderr, "%s: %s; the logo is left out\n", entry::logo, why);
        return;
    }

    platform::bios_set_mode(platform::mode_planar16);
    set_attribute_identity();
    Palette work;
    work.set_all(Palette::black);
    work.upload_all();
    blit_planar_logo(buffer.get(), logo::destination);
    work.fade(*p.screen, logo_palette, 0, logo::last_colour, logo::fade_in_steps);
    work.set_all(Palette::black);
    logo_palette.fade(*p.screen, work, 0, logo::last_colour, logo::fade_out_steps);
}
