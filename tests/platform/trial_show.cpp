// A small show for the host tests: mode 13h, a pattern faded in through the
// DAC ports on the retrace bit, a marker where the mouse is, and a right
// click to end.  It prints what it sees (arguments, left clicks, keys) so a
// test can check what reached it.  With the argument "pace" it first times
// 700 retraces on the real clock, changing the DAC every frame; with "where"
// it says which folder it runs in.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/hosts/host.h"
#include "platform/machine/clock.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/mouse_driver.h"
#include "platform/machine/vga.h"
#include "trial_picture.h"

using namespace platform;

namespace {

// As the original waited: for the end of any retrace in progress, then for
// the next one to begin.
void wait_retrace() {
    while (port_in(vga_port::input_status_1) & input_status_retrace)
        idle();
    while (!(port_in(vga_port::input_status_1) & input_status_retrace))
        idle();
}

void write_palette(int step, int steps) {
    port_out(vga_port::dac_write_index, 0);
    for (int i = 0; i < 256; ++i) {
        std::uint8_t rgb[3];
        trial::levels(i, rgb);
        for (std::uint8_t level : rgb)
            port_out(vga_port::dac_data, std::uint8_t(level * step / steps));
    }
}

void time_retraces() {
    using clock = std::chrono::steady_clock;
    constexpr int frames = 700;
    wait_retrace();
    const clock::time_point start = clock::now();
    const Ticks emulated_start = now();
    clock::time_point last = start;
    double min_gap = 1e9, max_gap = 0, min_late = 1e9, max_late = -1e9, late_sum = 0;
    int long_gaps = 0;
    for (int i = 0; i < frames; ++i) {
        // A new colour 0 every frame, so that every frame is shown.
        port_out(vga_port::dac_write_index, 0);
        for (int c = 0; c < 3; ++c)
            port_out(vga_port::dac_data, std::uint8_t(i & 63));
        wait_retrace();
        const clock::time_point t = clock::now();
        const double gap = std::chrono::duration<double, std::milli>(t - last).count();
        min_gap = gap < min_gap ? gap : min_gap;
        max_gap = gap > max_gap ? gap : max_gap;
        long_gaps += gap > 20 ? 1 : 0;
        // How far the real clock is behind the emulated one at this retrace.
        const double late = std::chrono::duration<double, std::milli>(t - start).count() -
                            ticks_to_seconds(now() - emulated_start) * 1000;
        min_late = late < min_late ? late : min_late;
        max_late = late > max_late ? late : max_late;
        late_sum += late;
        last = t;
    }
    std::printf("pace: %d retraces in %.6f s real, %.6f s emulated; gaps %.3f to %.3f ms (%d over "
                "20 ms); real behind emulated by %.3f to %.3f ms, mean %.3f ms\n",
                frames, std::chrono::duration<double>(last - start).count(),
                ticks_to_seconds(now() - emulated_start), min_gap, max_gap, long_gaps, min_late,
                max_late, late_sum / frames);
    write_palette(1, 1);
}

int trial_show(int argc, char** argv) {
    std::printf("args:");
    bool pace = false, where = false;
    for (int i = 1; i < argc; ++i) {
        std::printf(" %s", argv[i]);
        if (std::strcmp(argv[i], "pace") == 0) pace = true;
        if (std::strcmp(argv[i], "where") == 0) where = true;
    }
    std::printf("\n");
    if (where) std::printf("where: %s\n", std::filesystem::current_path().c_str());

    bios_set_mode(mode_linear256);
    write_palette(0, 1);
    std::uint8_t* screen = display_memory();
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            screen[y * 320 + x] = trial::colour_at(x, y);
    constexpr int fade_steps = 32;
    for (int step = 1; step <= fade_steps; ++step) {
        wait_retrace();
        write_palette(step, fade_steps);
    }
    if (pace) time_retraces();

    MouseRegs r;
    r.ax = 0x00;
    mouse_int33(r);
    if (r.ax != 0xFFFF) {
        bios_set_mode(mode_text);
        std::fputs("\n\nYou need a >MOUSE< to run this !!!\n\n", stderr);
        return 255;
    }
    r = MouseRegs{0x07, 0, 0, 319};
    mouse_int33(r);
    r = MouseRegs{0x08, 0, 0, 199};
    mouse_int33(r);
    std::printf("ready\n");
    std::fflush(stdout);

    int marker_x = -1, marker_y = -1;
    std::uint8_t under[9] = {};
    std::uint8_t prev_buttons = 0;
    for (;;) {
        r = MouseRegs{0x03, 0, 0, 0};
        mouse_int33(r);
        const int x = r.cx > 317 ? 317 : r.cx, y = r.dx > 197 ? 197 : r.dx;
        if (x != marker_x || y != marker_y) {
            for (int i = 0; i < 9 && marker_x >= 0; ++i)
                screen[(marker_y + i / 3) * 320 + marker_x + i % 3] = under[i];
            for (int i = 0; i < 9; ++i) {
                std::uint8_t& p = screen[(y + i / 3) * 320 + x + i % 3];
                under[i] = p;
                p = trial::marker_colour;
            }
            marker_x = x;
            marker_y = y;
        }
        const std::uint8_t buttons = std::uint8_t(r.bx);
        if ((buttons & 1) && !(prev_buttons & 1)) {
            std::printf("left %d %d\n", r.cx, r.dx);
            std::fflush(stdout);
        }
        if ((buttons & 2) && !(prev_buttons & 2)) break;
        prev_buttons = buttons;
        while (bios_key_waiting()) {
            std::printf("key %d\n", bios_read_key() & 0xFF);
            std::fflush(stdout);
        }
    }
    bios_set_mode(mode_text);
    std::printf("trial: done\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return run_host(argc, argv, &trial_show);
}
