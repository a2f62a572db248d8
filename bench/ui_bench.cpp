// Hot paths of the interaction layer and the dissolve: building the wipe table
// at start-up, one dissolve step, one idle pass of the menu's dispatch.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/bitmap.h"
#include "gfx/screen.h"
#include "platform/machine/vga.h"
#include "res/memory_stream.h"
#include "ui/dissolve.h"
#include "ui/menu_entry.h"
#include "ui/mouse.h"
#include "ui/region_list.h"

namespace {

// A mask with every colour spread over the screen, about 250 pixels each.
std::vector<std::uint8_t> noise_mask() {
    std::vector<std::uint8_t> mask(64000);
    for (std::uint32_t i = 0; i < mask.size(); ++i)
        mask[i] = std::uint8_t((i * 2654435761u) >> 24);
    return mask;
}

void BM_make_wipe_table(benchmark::State& state) {
    const std::vector<std::uint8_t> mask = noise_mask();
    for (auto _ : state) {
        std::unique_ptr<WipeTable> table = make_wipe_table(mask.data());
        benchmark::DoNotOptimize(table.get());
    }
}
BENCHMARK(BM_make_wipe_table)->Unit(benchmark::kMicrosecond);

// From the mask entry's bytes, as the start-up does it (the stream copies them).
void BM_build_wipe_table(benchmark::State& state) {
    const std::vector<std::uint8_t> mask = noise_mask();
    for (auto _ : state) {
        IMEMFILE stream(mask.data(), std::uint32_t(mask.size()));
        benchmark::DoNotOptimize(build_wipe_table(&stream));
    }
}
BENCHMARK(BM_build_wipe_table)->Unit(benchmark::kMicrosecond);

void BM_dissolve_step_three_colours(benchmark::State& state) {
    platform::bios_set_mode(platform::mode_linear256);
    const std::vector<std::uint8_t> mask = noise_mask();
    const std::unique_ptr<WipeTable> table = make_wipe_table(mask.data());
    Bitmap picture(320, 200);
    for (std::uint32_t i = 0; i < picture.pixel_count; ++i)
        picture.pixels[i] = std::uint8_t(i);
    std::int32_t base = 0;
    std::uint64_t pixels = 0;
    for (auto _ : state) {
        for (std::int32_t i = 0; i < 3 && base + i < 256; ++i) {
            copy_colour_pixels(table->lists[base + i], picture.pixels.get());
            pixels += table->lists[base + i].count;
        }
        base = base + 3 < 256 ? base + 3 : 0;
    }
    state.counters["pixels/step"] =
        benchmark::Counter(double(pixels), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_dissolve_step_three_colours);

void BM_dispatch_six_regions_no_change(benchmark::State& state) {
    Screen screen(320, 200);
    Mouse mouse(312, 192);
    RegionList menu(&mouse);
    Bitmap image(40, 10);
    const std::int32_t bounds[] = {0, 77, 104, 130, 152, 171, 199};
    std::vector<std::unique_ptr<MenuEntry>> entries;
    for (int i = 0; i < 6; ++i) {
        entries.push_back(std::make_unique<MenuEntry>(bounds[i], bounds[i + 1], "t", &image, &image,
                                                      100, 30 * i, &screen, &menu));
        menu.push(entries.back().get());
    }
    mouse.x = 50;
    mouse.y = 120;
    menu.current = entries[2].get(); // the entry under the mouse, entered before
    for (auto _ : state) {
        menu.dispatch();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_dispatch_six_regions_no_change);

} // namespace
