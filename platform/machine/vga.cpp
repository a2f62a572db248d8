// A VGA at the register level: enough of the attribute controller, sequencer,
// graphics controller and DAC for modes 03h, 12h and 13h, with the retrace
// bit driven by the emulated dot clock.
#include "platform/machine/vga.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace platform {

namespace {

using namespace vga_register;

// All emulated VGA state lives in this one record, reached through vga(); every port, memory and
// scan-out function reads or changes it.
struct Vga {
    std::uint8_t mode = mode_text;
    // Every retrace query measures its frame phase from this tick.
    Ticks mode_origin = 0; // the frame timing restarts with every mode set

    // Used by display_write and display_read in every mode except 12h, text mode included.
    std::array<std::uint8_t, display_window_size> linear{};                // mode 13h
    std::array<std::array<std::uint8_t, display_window_size>, 4> planes{}; // mode 12h
    // Filled by display_read in mode 12h and combined with new data by display_write.
    std::array<std::uint8_t, 4> latch{};

    std::array<std::uint8_t, attribute_count> attribute{};
    std::uint8_t attribute_index = 0;
    // Reading port 3DAh sets this back to false.
    bool attribute_flip_data = false; // false: the next 3C0h write is an index
    bool display_enabled = true;      // attribute_display_on in the index

    std::array<std::uint8_t, sequencer_count> sequencer{};
    std::uint8_t sequencer_index = 0;

    std::array<std::uint8_t, graphics_count> graphics{};
    std::uint8_t graphics_index = 0;

    // 256 entries of three 6-bit levels, in red, green, blue order.
    std::array<std::uint8_t, 768> dac{};
    // Raised by mode sets, attribute writes, DAC data writes and display_write; picture_changes
    // returns it.
    std::uint64_t changes = 0;
    std::uint8_t dac_write = 0;
    std::uint8_t dac_read = 0;
    // Which of the three levels of the current entry the next data access touches, 0 to 2.
    int dac_write_component = 0;
    int dac_read_component = 0;
};

Vga& vga() {
    static Vga state;
    return state;
}

// Each level keeps only its low 6 bits; index must be 0 to 255, or the writes go past the 768-byte
// table.
void set_dac(Vga& v, int index, int r, int g, int b) {
    v.dac[std::size_t(index) * 3 + 0] = std::uint8_t(r & 0x3F);
    v.dac[std::size_t(index) * 3 + 1] = std::uint8_t(g & 0x3F);
    v.dac[std::size_t(index) * 3 + 2] = std::uint8_t(b & 0x3F);
}

// DAC entry `index` as EGA colour `ega`: bits 0-2 blue, green, red at 2/3,
// bits 3-5 the same at 1/3.
void set_ega_colour(Vga& v, int index, int ega) {
    // Each channel adds 42 for its two-thirds bit and 21 for its one-third bit.
    auto level = [ega](int two_thirds, int one_third) {
        return ((ega & two_thirds) ? 42 : 0) + ((ega & one_third) ? 21 : 0);
    };
    // For ega = 5, bits 4 and 1 are set, so red and blue are 42 and green is 0.
    set_dac(v, index, level(4, 32), level(2, 16), level(1, 8));
}

// The 64 colours of the EGA palette.
void load_ega_colours(Vga& v) {
    // Entries 0 to 63 each get the EGA colour whose number equals the index.
    for (int i = 0; i < 64; ++i)
        set_ega_colour(v, i, i);
}

// Serves as the first 16 DAC entries in mode 13h and as the palette registers in the other modes.
constexpr std::array<std::uint8_t, attribute_palette_count> ega_attribute_palette = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// The BIOS's 256-colour default: the 16 text colours, a grey ramp, then
// 24 hues at three saturations and three intensities.
void load_default_256(Vga& v) {
    // Cleared first because the loops below stop at entry 247, so entries 248 to 255 stay black.
    v.dac.fill(0);
    for (std::size_t i = 0; i < ega_attribute_palette.size(); ++i)
        set_ega_colour(v, int(i), ega_attribute_palette[i]);
    // The grey ramp fills entries 16 to 31 with equal red, green and blue levels.
    static constexpr std::array<int, 16> grey = {0,  5,  8,  11, 14, 17, 20, 24,
                                                 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i)
        set_dac(v, 16 + i, grey[std::size_t(i)], grey[std::size_t(i)], grey[std::size_t(i)]);
    static constexpr std::array<int, 3> high = {63, 28, 16};
    // Three intensities times three saturations times 24 hues gives 216 entries, filling 32 to
    // 247.
    int index = 32;
    for (int intensity = 0; intensity < 3; ++intensity) {
        for (int saturation = 0; saturation < 3; ++saturation) {
            const int hi = high[std::size_t(intensity)];
            // For hi = 63, lo is 0, 31 and 47 at the three saturations.
            const int lo = saturation == 0 ? 0 : (saturation == 1 ? hi / 2 : hi * 3 / 4);
            for (int hue = 0; hue < 24 && index < 248; ++hue, ++index) {
                // Walk the colour wheel: six sectors of four steps each.
                const int sector = hue / 4, step = hue % 4;
                // With hi = 63, lo = 0 and step 2, up is 31 and down is 32.
                const int up = lo + (hi - lo) * step / 4, down = hi - (hi - lo) * step / 4;
                int r = lo, g = lo, b = lo;
                // Each sector holds one channel at hi while a second channel rises or falls, and
                // the third stays at lo.
                switch (sector) {
                case 0:
                    b = hi;
                    r = up;
                    break;
                case 1:
                    r = hi;
                    b = down;
                    break;
                case 2:
                    r = hi;
                    g = up;
                    break;
                case 3:
                    g = hi;
                    r = down;
                    break;
                case 4:
                    g = hi;
                    b = up;
                    break;
                default:
                    b = hi;
                    g = down;
                    break;
                }
                set_dac(v, index, r, g, b);
            }
        }
    }
}

} // namespace

RetraceTiming retrace_timing() {
    return retrace_timing(vga().mode);
}

namespace {
// Times before the last mode set count as phase 0.
Ticks frame_phase(Ticks t, const RetraceTiming& timing) {
    Ticks since = t - vga().mode_origin;
    if (since < 0) since = 0;
    return since % timing.frame;
}
} // namespace

bool in_vertical_retrace(Ticks t) {
    const RetraceTiming timing = retrace_timing();
    const Ticks p = frame_phase(t, timing);
    return p >= timing.pulse_start && p < timing.pulse_end;
}

bool is_retrace_end(Ticks t) {
    const RetraceTiming timing = retrace_timing();
    // True on one tick per frame, the one where the pulse ends; ticks at or before the mode set
    // never count.
    return t > vga().mode_origin && frame_phase(t, timing) == timing.pulse_end;
}

Ticks next_retrace_edge(Ticks t) {
    const RetraceTiming timing = retrace_timing();
    const Ticks p = frame_phase(t, timing);
    // Before the pulse the next edge is its start, during it the end, and after it the start of
    // the next frame's pulse.
    if (p < timing.pulse_start) return t + (timing.pulse_start - p);
    if (p < timing.pulse_end) return t + (timing.pulse_end - p);
    return t + (timing.frame - p) + timing.pulse_start;
}

std::uint8_t port_in(std::uint16_t port) {
    Vga& v = vga();
    switch (port) {
    case vga_port::input_status_1: {
        // Any status read puts the flip-flop back on index, so the next 3C0h write selects a
        // register.
        v.attribute_flip_data = false;
        // Bit 0 (display not drawing) is also set during the vertical retrace.
        return in_vertical_retrace(now())
                   ? std::uint8_t(input_status_retrace | input_status_not_drawing)
                   : 0;
    }
    case vga_port::attribute_index:
        return std::uint8_t(v.attribute_index | (v.display_enabled ? attribute_display_on : 0));
    case vga_port::attribute_data_read:
        // An index with no stored register reads as 0.
        return v.attribute_index < v.attribute.size() ? v.attribute[v.attribute_index] : 0;
    case vga_port::sequencer_index:
        return v.sequencer_index;
    case vga_port::sequencer_data:
        return v.sequencer_index < v.sequencer.size() ? v.sequencer[v.sequencer_index] : 0;
    case vga_port::graphics_index:
        return v.graphics_index;
    case vga_port::graphics_data:
        return v.graphics_index < v.graphics.size() ? v.graphics[v.graphics_index] : 0;
    case vga_port::dac_write_index:
        return v.dac_write;
    case vga_port::dac_data: {
        const std::uint8_t level =
            v.dac[std::size_t(v.dac_read) * 3 + std::size_t(v.dac_read_component)];
        // Three reads advance to the next entry; the 8-bit index wraps from 255 to 0.
        if (++v.dac_read_component == 3) {
            v.dac_read_component = 0;
            ++v.dac_read;
        }
        return level;
    }
    default:
        // Ports not emulated read FFh.
        return 0xFF;
    }
}

void port_out(std::uint16_t port, std::uint8_t value) {
    Vga& v = vga();
    switch (port) {
    case vga_port::attribute_index:
        // Counted on index writes too, because an index write can switch the display on or off.
        ++v.changes;
        if (!v.attribute_flip_data) {
            // An index byte of 31h selects register 11h, the overscan register, with the display
            // on.
            v.attribute_index = value & attribute_index_mask;
            v.display_enabled = (value & attribute_display_on) != 0;
        } else if (v.attribute_index < v.attribute.size()) {
            v.attribute[v.attribute_index] = value;
        }
        v.attribute_flip_data = !v.attribute_flip_data;
        break;
    case vga_port::sequencer_index:
        // Indices 5 to 7 have no register: reads give 0 and writes are ignored.
        v.sequencer_index = value & 0x07;
        break;
    case vga_port::sequencer_data:
        if (v.sequencer_index < v.sequencer.size()) v.sequencer[v.sequencer_index] = value;
        break;
    case vga_port::graphics_index:
        // Indices 9 to 15 have no register: reads give 0 and writes are ignored.
        v.graphics_index = value & 0x0F;
        break;
    case vga_port::graphics_data:
        if (v.graphics_index < v.graphics.size()) v.graphics[v.graphics_index] = value;
        break;
    case vga_port::dac_read_index:
        v.dac_read = value;
        v.dac_read_component = 0;
        break;
    case vga_port::dac_write_index:
        v.dac_write = value;
        v.dac_write_component = 0;
        break;
    case vga_port::dac_data:
        ++v.changes;
        // Writing index 5 and then three data bytes fills dac[15] to dac[17] and moves the write
        // index to 6.
        v.dac[std::size_t(v.dac_write) * 3 + std::size_t(v.dac_write_component)] = value & 0x3F;
        if (++v.dac_write_component == 3) {
            v.dac_write_component = 0;
            ++v.dac_write; // wraps at 256 like the hardware's 8-bit index
        }
        break;
    default:
        break;
    }
}

void bios_set_mode(std::uint8_t mode) {
    Vga& v = vga();
    ++v.changes;
    v.mode = mode;
    // Retrace timing restarts here, and all memory, latches and register indices are cleared.
    v.mode_origin = now();
    v.linear.fill(0);
    for (auto& plane : v.planes)
        plane.fill(0);
    v.latch.fill(0);

    v.attribute.fill(0);
    v.attribute_flip_data = false;
    v.attribute_index = 0;
    v.display_enabled = true;
    // These sequencer and graphics values are loaded for every mode before the mode 13h or other
    // changes below.
    v.sequencer = {0x03, 0x01, 0x0F, 0x00, 0x06};
    v.graphics = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF};
    v.sequencer_index = 0;
    v.graphics_index = 0;
    v.dac_write = v.dac_read = 0;
    v.dac_write_component = v.dac_read_component = 0;

    if (mode == mode_linear256) {
        // Palette registers map each value to itself; scan_out ignores them in this mode anyway.
        for (std::size_t i = 0; i < attribute_palette_count; ++i)
            v.attribute[i] = std::uint8_t(i);
        v.attribute[attribute_mode_control] = 0x41;
        v.graphics[graphics_mode] = 0x40;
        v.sequencer[sequencer_memory_mode] = 0x0E;
        load_default_256(v);
    } else {
        for (std::size_t i = 0; i < attribute_palette_count; ++i)
            v.attribute[i] = ega_attribute_palette[i];
        v.attribute[attribute_mode_control] = mode == mode_planar16 ? 0x01 : 0x0C;
        // Only entries 0 to 63 are loaded, so entries 64 to 255 stay zero.
        v.dac.fill(0);
        load_ega_colours(v);
    }
    // All four planes take part in the colour lookup of scan_out.
    v.attribute[attribute_plane_enable] = 0x0F;
}

std::uint8_t bios_current_mode() {
    return vga().mode;
}

std::uint8_t* display_memory() {
    // Only the linear array is exposed, so mode 12h planes cannot be reached through this pointer.
    return vga().linear.data();
}

void display_write(std::uint32_t offset, std::uint8_t value) {
    Vga& v = vga();
    // The offset wraps into the 64 KiB window: 10005h stores at 5.
    offset &= display_window_size - 1;
    ++v.changes;
    if (v.mode != mode_planar16) {
        v.linear[offset] = value;
        return;
    }
    // Write mode 0: set/reset, logical function, bit mask against the latches.
    const std::uint8_t map_mask = v.sequencer[sequencer_map_mask];
    const std::uint8_t set_reset = v.graphics[graphics_set_reset];
    const std::uint8_t enable = v.graphics[graphics_enable_set_reset];
    const int function = (v.graphics[graphics_function_select] >> 3) & 3;
    const std::uint8_t bit_mask = v.graphics[graphics_bit_mask];
    for (std::size_t p = 0; p < 4; ++p) {
        // Planes outside the map mask keep their bytes.
        if (!(map_mask & (1u << p))) continue;
        std::uint8_t data = value;
        // Where set/reset is enabled for a plane, the processor byte is ignored and replaced by
        // all ones or all zeros.
        if (enable & (1u << p)) data = (set_reset & (1u << p)) ? 0xFF : 0x00;
        const std::uint8_t l = v.latch[p];
        switch (function) {
        case 1:
            data &= l;
            break;
        case 2:
            data |= l;
            break;
        case 3:
            data ^= l;
            break;
        default:
            break;
        }
        // With bit mask 0Fh, data FFh and latch A0h, the plane gets AFh.
        v.planes[p][offset] = std::uint8_t((data & bit_mask) | (l & ~bit_mask));
    }
}

std::uint8_t display_read(std::uint32_t offset) {
    Vga& v = vga();
    offset &= display_window_size - 1;
    // Outside mode 12h a read leaves the latches untouched.
    if (v.mode != mode_planar16) return v.linear[offset];
    for (std::size_t p = 0; p < 4; ++p)
        v.latch[p] = v.planes[p][offset];
    // The low two bits of the read map register choose which plane's byte is returned.
    return v.planes[v.graphics[graphics_read_map] & 3][offset];
}

int screen_width() {
    switch (vga().mode) {
    case mode_linear256:
        return linear256_width;
    case mode_planar16:
        return planar16_width;
    default:
        return 0;
    }
}

int screen_height() {
    switch (vga().mode) {
    case mode_linear256:
        return linear256_height;
    case mode_planar16:
        return planar16_height;
    default:
        return 0;
    }
}

void scan_out(std::uint8_t* out) {
    const Vga& v = vga();
    const int w = screen_width(), h = screen_height();
    // Text mode writes nothing into out.
    if (w == 0) return;
    if (!v.display_enabled) {
        // When blanked, every pixel takes the overscan register's value, so out must hold w times
        // h bytes.
        std::memset(out, v.attribute[attribute_overscan], std::size_t(w) * std::size_t(h));
        return;
    }
    if (v.mode == mode_linear256) {
        // In mode 13h each byte of the linear frame is already a DAC index, and the attribute
        // registers are not used.
        std::memcpy(out, v.linear.data(), std::size_t(linear256_width) * linear256_height);
        return;
    }
    // Mode 12h: four planes, most significant bit leftmost, through the
    // colour plane enable, the palette registers and the colour select.
    const std::uint8_t plane_enable = v.attribute[attribute_plane_enable] & 0x0F;
    const std::uint8_t mode_control = v.attribute[attribute_mode_control];
    const std::uint8_t colour_select = v.attribute[attribute_colour_select];
    std::array<std::uint8_t, attribute_palette_count> lookup{};
    for (std::size_t c = 0; c < attribute_palette_count; ++c) {
        // Palette registers are 6 bits, and the plane enable masks the pixel first: with plane
        // enable 03h, colour 5 uses register 1.
        std::uint8_t p = v.attribute[c & plane_enable] & 0x3F;
        if (mode_control & mode_control_palette_bits_select)
            p = std::uint8_t((p & 0x0F) | ((colour_select & 0x03) << 4));
        // Bits 7 and 6 always come from bits 3 and 2 of the colour select register.
        p = std::uint8_t(p | ((colour_select & 0x0C) << 4));
        lookup[c] = p;
    }
    for (int y = 0; y < h; ++y) {
        for (int xb = 0; xb < w / 8; ++xb) {
            // Rows are 80 bytes; 480 rows take 38400 bytes of each plane.
            const std::size_t offset = std::size_t(y) * planar16_row_bytes + std::size_t(xb);
            const std::uint8_t b0 = v.planes[0][offset], b1 = v.planes[1][offset];
            const std::uint8_t b2 = v.planes[2][offset], b3 = v.planes[3][offset];
            std::uint8_t* dst = out + std::size_t(y) * std::size_t(w) + std::size_t(xb) * 8;
            // Bit 7 is the leftmost pixel, and plane 0 supplies bit 0 of the colour.
            for (int bit = 7; bit >= 0; --bit) {
                const unsigned c = ((b0 >> bit) & 1u) | (((b1 >> bit) & 1u) << 1) |
                                   (((b2 >> bit) & 1u) << 2) | (((b3 >> bit) & 1u) << 3);
                *dst++ = lookup[c];
            }
        }
    }
}

std::uint64_t picture_changes() {
    return vga().changes;
}

const std::uint8_t* dac_levels() {
    return vga().dac.data();
}

void reset_vga() {
    vga() = Vga{};
    // bios_set_mode stamps now(); the origin is then put back to 0 so frames are timed from tick
    // 0.
    bios_set_mode(mode_text);
    vga().mode_origin = 0;
}

} // namespace platform
