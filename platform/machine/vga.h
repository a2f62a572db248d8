// The VGA as the show's code sees it: I/O ports, display memory at A0000h and
// the video BIOS mode set (interrupt 10h, AH = 00h).
//
// Ports emulated (vga_port below):
//   3DAh  input status register 1 (read): bit 3 set during the vertical
//         retrace, bit 0 set while the display is not drawing; reading it
//         resets the attribute controller's index/data flip-flop.
//   3C0h  attribute controller index/data (written alternately), 3C1h data read.
//   3C4h/3C5h  sequencer index/data.
//   3C7h/3C8h/3C9h  DAC read index, write index, data (6-bit levels; the
//         index advances after every third data access).
//   3CEh/3CFh  graphics controller index/data (write mode 0).
// The registers behind the index ports, and the bits the show uses in them,
// are named in vga_register below: the one list of them for the emulation and
// for every part of the show that programs the VGA.
#pragma once

#include <cstdint>

#include "platform/machine/clock.h"
#include "platform/machine/vga_modes.h"

namespace platform {

namespace vga_port {
constexpr std::uint16_t attribute_index = 0x3C0;
constexpr std::uint16_t attribute_data_read = 0x3C1;
constexpr std::uint16_t sequencer_index = 0x3C4;
constexpr std::uint16_t sequencer_data = 0x3C5;
constexpr std::uint16_t dac_read_index = 0x3C7;
constexpr std::uint16_t dac_write_index = 0x3C8;
constexpr std::uint16_t dac_data = 0x3C9;
constexpr std::uint16_t graphics_index = 0x3CE;
constexpr std::uint16_t graphics_data = 0x3CF;
constexpr std::uint16_t input_status_1 = 0x3DA;
} // namespace vga_port

// Input status register 1 (3DAh).
constexpr std::uint8_t input_status_retrace = 0x08;     // bit 3: vertical retrace
constexpr std::uint8_t input_status_not_drawing = 0x01; // bit 0

namespace vga_register {
// Attribute controller, through 3C0h.  The index byte also carries bit 5:
// set, the display shows the picture; clear, it shows the overscan colour.
constexpr std::uint8_t attribute_palette_count = 16; // palette registers 00h-0Fh
constexpr std::uint8_t attribute_mode_control = 0x10;
constexpr std::uint8_t attribute_overscan = 0x11;
constexpr std::uint8_t attribute_plane_enable = 0x12;
constexpr std::uint8_t attribute_colour_select = 0x14;
constexpr std::uint8_t attribute_count = 0x15;
constexpr std::uint8_t attribute_index_mask = 0x1F;
constexpr std::uint8_t attribute_display_on = 0x20; // in the index byte
// Mode control bit 7: palette bits 5-4 from the colour select register.
constexpr std::uint8_t mode_control_palette_bits_select = 0x80;

// Sequencer, through 3C4h/3C5h.
constexpr std::uint8_t sequencer_map_mask = 0x02; // the planes a write reaches
constexpr std::uint8_t sequencer_memory_mode = 0x04;
constexpr std::uint8_t sequencer_count = 5;

// Graphics controller, through 3CEh/3CFh.
constexpr std::uint8_t graphics_set_reset = 0x00;
constexpr std::uint8_t graphics_enable_set_reset = 0x01;
constexpr std::uint8_t graphics_function_select = 0x03; // bits 4-3: logical function
constexpr std::uint8_t graphics_read_map = 0x04;
constexpr std::uint8_t graphics_mode = 0x05;
constexpr std::uint8_t graphics_bit_mask = 0x08; // the bits taken from the processor
constexpr std::uint8_t graphics_count = 9;
} // namespace vga_register

std::uint8_t port_in(std::uint16_t port);
void port_out(std::uint16_t port, std::uint8_t value);

// Interrupt 10h, AH = 00h, AL = mode (bit 7 clear: display memory is cleared).
void bios_set_mode(std::uint8_t mode);
std::uint8_t bios_current_mode();

// Display memory at A0000h, 64 KiB window.  In mode 13h this is the linear
// 320x200 frame: a byte stored at offset o is the pixel at (o % 320, o / 320).
std::uint8_t* display_memory();
constexpr std::uint32_t display_window_size = 0x10000;

// A processor byte write/read at A0000h + offset through the VGA's write and
// read logic: in mode 12h the write goes to the planes selected by the
// sequencer map mask, bits outside the graphics controller bit mask taken from
// the latches; a read loads the latches.  In mode 13h it is a plain store/load.
void display_write(std::uint32_t offset, std::uint8_t value);
std::uint8_t display_read(std::uint32_t offset);

// --- for hosts: what the monitor shows -----------------------------------

// Size of the picture in the current mode: 320x200 (13h), 640x480 (12h),
// 0x0 in text mode (nothing graphical to show).
int screen_width();
int screen_height();

// Fills `out` (screen_width() x screen_height() bytes) with the DAC index of
// every pixel, after the attribute controller in mode 12h.  A blanked display
// (attribute index bit 5 clear) shows the overscan colour.
void scan_out(std::uint8_t* out);

// The 256 DAC entries as 6-bit red, green, blue levels (768 bytes).
const std::uint8_t* dac_levels();

// A 6-bit DAC level as an 8-bit colour level, the one rule for every output.
constexpr std::uint8_t dac_to_8bit(std::uint8_t v) {
    return std::uint8_t((v << 2) | (v >> 4));
}

// Counts the changes that can alter the picture other than stores through
// display_memory(): mode sets, display_write, attribute and DAC writes.  A
// window compares it (and mode 13h memory) to show only frames that changed.
std::uint64_t picture_changes();

// Retrace geometry of a mode, in dot clock ticks from the start of a frame:
// 449 lines (13h, 03h) or 525 lines (12h) of 800 dots, the vertical retrace
// pulse on lines 412-414 or 490-492.
struct RetraceTiming {
    Ticks frame;
    Ticks pulse_start;
    Ticks pulse_end;
};
constexpr RetraceTiming retrace_timing(std::uint8_t mode) {
    if (mode == mode_planar16)
        return {525 * dots_per_line, 490 * dots_per_line, 493 * dots_per_line};
    return {449 * dots_per_line, 412 * dots_per_line, 415 * dots_per_line};
}
// ... of the current mode.
RetraceTiming retrace_timing();

// Whether the vertical retrace is in progress at time t, and the first retrace
// edge (start or end of a pulse) strictly after t, in the current mode.
bool in_vertical_retrace(Ticks t);
Ticks next_retrace_edge(Ticks t);
bool is_retrace_end(Ticks t);

// Power-on state: text mode, memory and registers as after a reset.
void reset_vga();
} // namespace platform
