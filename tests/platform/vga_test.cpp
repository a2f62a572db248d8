#include <gtest/gtest.h>

#include "platform/hosts/show_host.h"
#include "platform/machine/clock.h"
#include "platform/machine/vga.h"

using namespace platform;

namespace {
struct FreshMachine : ::testing::Test {
    void SetUp() override {
        reset_clock();
        reset_vga();
    }
};

void wait_retrace_end() {
    while (!(port_in(vga_port::input_status_1) & input_status_retrace))
        idle();
    while (port_in(vga_port::input_status_1) & input_status_retrace)
        idle();
}
} // namespace

using VgaTest = FreshMachine;

TEST_F(VgaTest, SevenHundredFramesOfMode13hTakeTheirExactTime) {
    bios_set_mode(mode_linear256);
    const Ticks start = now();
    for (int i = 0; i < 700; ++i)
        wait_retrace_end();
    // 700 x 449 lines x 800 dots at 25.175 MHz
    EXPECT_EQ(now() - start, 700 * 449 * 800 - (449 - 415) * 800);
    EXPECT_NEAR(ticks_to_seconds(700 * 449 * 800), 9.988, 0.0005);
    EXPECT_EQ(frames_ended(), 700);
}

TEST_F(VgaTest, Mode12hFramesRunAt5994Hz) {
    bios_set_mode(mode_planar16);
    wait_retrace_end();
    const Ticks start = now();
    for (int i = 0; i < 60; ++i)
        wait_retrace_end();
    EXPECT_NEAR(60.0 / ticks_to_seconds(now() - start), 59.94, 0.01);
}

// A windowed host sleeps to each event by wake_time: once a frame in every
// mode (the pulse's start with its end), never before an event's time, and
// never past the end of the retrace the event belongs to.
TEST_F(VgaTest, ASleepingHostWakesOnceAFrameNeverEarlyNorInALaterFrame) {
    for (const std::uint8_t mode : {mode_text, mode_linear256, mode_planar16}) {
        bios_set_mode(mode);
        const RetraceTiming timing = retrace_timing();
        Ticks t = now();
        Ticks last_wake = -1;
        int wakes = 0;
        const int frames = 5;
        for (int edge = 0; edge < 2 * frames; ++edge) {
            t = next_retrace_edge(t);
            const Ticks wake = wake_time(t, next_retrace_edge(t));
            EXPECT_GE(wake, t) << int(mode);
            if (is_retrace_end(t))
                EXPECT_EQ(wake, t) << int(mode);
            else
                EXPECT_EQ(wake, t + timing.pulse_end - timing.pulse_start) << int(mode);
            if (wake != last_wake) ++wakes;
            last_wake = wake;
        }
        EXPECT_EQ(wakes, frames) << int(mode);
    }
    // An event with none after it, or with the next one far off, is woken
    // for on its own.
    EXPECT_EQ(wake_time(1000, never), 1000);
    EXPECT_EQ(wake_time(1000, 1000 + wake_merge_ticks + 1), 1000);
    EXPECT_EQ(wake_time(1000, 1000 + wake_merge_ticks), 1000 + wake_merge_ticks);
}

TEST_F(VgaTest, DacIndexAdvancesAfterEveryThirdWrite) {
    port_out(vga_port::dac_write_index, 254);
    for (std::uint8_t v : {1, 2, 3, 4, 5, 6, 7, 8, 9})
        port_out(vga_port::dac_data, v);
    const std::uint8_t* dac = dac_levels();
    EXPECT_EQ(dac[254 * 3 + 0], 1);
    EXPECT_EQ(dac[255 * 3 + 2], 6);
    EXPECT_EQ(dac[0], 7); // the index wraps to 0
    EXPECT_EQ(dac[2], 9);
}

TEST_F(VgaTest, StatusReadResetsTheAttributeFlipFlop) {
    bios_set_mode(mode_planar16);
    port_in(vga_port::input_status_1);
    port_out(vga_port::attribute_index, 0x03); // index
    port_in(vga_port::input_status_1);         // back to index state
    port_out(vga_port::attribute_index, 0x05); // index again, not data
    port_out(vga_port::attribute_index, 0x2A); // data for register 5
    port_out(vga_port::attribute_index, 0x05 | vga_register::attribute_display_on);
    EXPECT_EQ(port_in(vga_port::attribute_data_read), 0x2A);
}

TEST_F(VgaTest, PlanarWritesHonourMapMaskAndBitMask) {
    bios_set_mode(mode_planar16);
    port_out(vga_port::sequencer_index, vga_register::sequencer_map_mask);
    port_out(vga_port::sequencer_data, 0x05); // planes 0 and 2
    display_write(0, 0xFF);                   // pixels 0-7 become colour 5
    port_out(vga_port::graphics_index, vga_register::graphics_bit_mask);
    port_out(vga_port::graphics_data, 0x0F);  // only the right four pixels
    port_out(vga_port::sequencer_data, 0x02); // plane 1
    display_read(1);                          // latches hold zeros
    display_write(1, 0xFF);
    std::vector<std::uint8_t> out(640 * 480);
    scan_out(out.data());
    // EGA attribute palette: colour 5 -> 05h, colour 2 -> 02h
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(out[std::size_t(x)], 0x05) << x;
    for (int x = 8; x < 12; ++x)
        EXPECT_EQ(out[std::size_t(x)], 0x00) << x;
    for (int x = 12; x < 16; ++x)
        EXPECT_EQ(out[std::size_t(x)], 0x02) << x;
}

TEST_F(VgaTest, ModeSetClearsMemoryAndSizesTheScreen) {
    bios_set_mode(mode_linear256);
    display_memory()[100] = 7;
    EXPECT_EQ(screen_width(), 320);
    bios_set_mode(mode_linear256);
    EXPECT_EQ(display_memory()[100], 0);
    bios_set_mode(mode_text);
    EXPECT_EQ(screen_width(), 0);
}
