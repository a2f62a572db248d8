// The window's frame conversion: DAC indices to 32-bit pixels through a
// lookup built from the DAC, once a shown frame (goal: well under 50 us for
// 320x200), and the mode 12h scan-out that comes before it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/machine/clock.h"
#include "platform/machine/vga.h"
#include "platform/services/frame_convert.h"

namespace {

// Fills a 768-byte DAC with levels kept in 0..63 by the mask, and a frame of varied indices, then
// times each shown frame's work: build the lookup, then convert every index.
void convert(benchmark::State& state, int width, int height) {
    std::vector<std::uint8_t> dac(768), indices(std::size_t(width) * std::size_t(height));
    for (std::size_t i = 0; i < dac.size(); ++i)
        dac[i] = std::uint8_t((i * 7) & 63);
    for (std::size_t i = 0; i < indices.size(); ++i)
        indices[i] = std::uint8_t(i * 31 + i / 320);
    std::vector<std::uint32_t> pixels(indices.size());
    // The lookup is rebuilt inside the loop, so its cost counts with the conversion.
    std::uint32_t lookup[256];
    for (auto _ : state) {
        platform::build_colour_lookup(dac.data(), lookup);
        platform::convert_frame(indices.data(), indices.size(), lookup, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    // Items are pixels, so the rate reads as pixels per second: 64000 per iteration at 320x200.
    state.SetItemsProcessed(state.iterations() * std::int64_t(indices.size()));
}

void BM_ConvertFrame320x200(benchmark::State& state) {
    convert(state, 320, 200);
}
BENCHMARK(BM_ConvertFrame320x200);

void BM_ConvertFrame640x480(benchmark::State& state) {
    convert(state, 640, 480);
}
BENCHMARK(BM_ConvertFrame640x480);

void BM_ScanOutMode12h(benchmark::State& state) {
    platform::reset_clock();
    platform::reset_vga();
    platform::bios_set_mode(platform::mode_planar16);
    // 38400 bytes is 640x480 at eight pixels per plane byte; the map mask sends offset o to the
    // single plane o % 4.
    for (std::uint32_t o = 0; o < 38400; ++o) {
        platform::port_out(platform::vga_port::sequencer_index,
                           platform::vga_register::sequencer_map_mask);
        platform::port_out(platform::vga_port::sequencer_data, std::uint8_t(1u << (o % 4)));
        platform::display_write(o, std::uint8_t(o * 13));
    }
    // One index per pixel of the 640x480 mode.
    std::vector<std::uint8_t> out(640 * 480);
    // Only scan_out is timed; the planes are filled once above.
    for (auto _ : state) {
        platform::scan_out(out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ScanOutMode12h);

} // namespace
