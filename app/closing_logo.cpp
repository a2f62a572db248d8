/*
 * Shows the closing logo in the 16-colour planar mode. The logo entry is read into a zero-filled
 * buffer and its header is checked. Then the mode is set, the attribute controller is made an
 * identity map, every DAC colour is set to black, and the planes are copied into display memory.
 * Finally the palette fades in to the logo's colours and back out to black.
 */
#include "app/closing_logo.h"

#include <cstdio>
#include <memory>

#include "app/entry_stream.h"
#include "gfx/palette.h"
#include "gfx/screen.h"
#include "platform/machine/vga.h"
#include "show/show_content.h"
#include "ui/presentation.h"

namespace {

using namespace platform::vga_port;
using namespace platform::vga_register;

// Reads a little-endian 16-bit field byte by byte: bytes 0x34, 0x12 give 0x1234, whatever the
// host's byte order.
std::uint16_t u16_at(const std::uint8_t* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}

// Reading 3DAh sets the attribute controller's flip-flop back to "index".
void reset_attribute_flip_flop() {
    (void)platform::port_in(input_status_1);
}

} // namespace

void write_graphics_controller(std::uint8_t index, std::uint8_t value) {
    platform::port_out(graphics_index, index);
    platform::port_out(graphics_data, value);
}

void set_attribute_identity() {
    reset_attribute_flip_flop();
    platform::port_out(attribute_index, attribute_mode_control);
    // Mode control is read back and only the palette-bits-select bit is ORed in, so its other bits
    // stay as the mode set left them.
    const std::uint8_t mode =
        std::uint8_t(platform::port_in(attribute_data_read) | mode_control_palette_bits_select);
    reset_attribute_flip_flop();
    // After a flip-flop reset, the first write to the attribute port selects the register and the
    // second writes its value, so index and value both go to attribute_index.
    platform::port_out(attribute_index, attribute_mode_control);
    platform::port_out(attribute_index, mode);
    // Palette register i gets the value i. The flip-flop is reset before each pair so that index
    // and value cannot swap roles.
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
    // The header gives bytes per row, the row count and the offset of the plane data from the
    // buffer's start. The planes follow one another, each rows times row_bytes long.
    const std::uint32_t row_bytes = u16_at(data + logo::row_bytes_at);
    const std::uint32_t rows = u16_at(data + logo::rows_at);
    const std::uint8_t* source = data + u16_at(data + logo::data_offset_at);

    // Every bit from the processor; the other registers keep the mode set's
    // write mode 0.
    write_graphics_controller(graphics_bit_mask, 0xFF);
    // The sequencer index is selected once, and each pass then writes only the map mask data,
    // enabling one plane at a time (1, 2, 4, ...).
    platform::port_out(sequencer_index, sequencer_map_mask);
    for (std::int32_t plane = 0; plane < logo::planes; ++plane) {
        platform::port_out(sequencer_data, std::uint8_t(1u << plane));
        std::uint32_t at = destination;
        for (std::uint32_t row = 0; row < rows; ++row) {
            for (std::uint32_t b = 0; b < row_bytes; ++b)
                platform::display_write(at++, *source++);
            // Skips the rest of the display row. With display_row_bytes 80 and row_bytes 20, this
            // adds 60, so each logo row starts under the one before.
            at += logo::display_row_bytes - row_bytes;
        }
    }
}

void show_closing_logo() {
    Presentation& p = presentation();

    // Zero-filled, so that bytes past a short file read as 0.
    auto buffer = std::make_unique<std::uint8_t[]>(logo::buffer_size);
    // `delivered` counts the bytes that really came and is passed to check_header.
    const std::uint32_t delivered = entry_stream(entry::logo)->read(buffer.get(), logo::read_size);

    Palette logo_palette;
    logo_palette.load_pal(entry_stream(entry::logo_palette).get());

    logo::Header header;
    char why[160];
    // On a failed check nothing has touched the display yet, so the mode and colours stay as they
    // were.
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
    // work fades from black up to the logo's colours. It is then reset to black, and logo_palette,
    // now the current colours, fades down to it.
    work.fade(*p.screen, logo_palette, 0, logo::last_colour, logo::fade_in_steps);
    work.set_all(Palette::black);
    logo_palette.fade(*p.screen, work, 0, logo::last_colour, logo::fade_out_steps);
}
