// The graphics hot paths: one fade step over the whole palette, a full-screen
// picture to the display, one 80-character text line into a page.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "gfx/bitmap.h"
#include "gfx/font.h"
#include "gfx/palette.h"
#include "gfx/screen.h"
#include "platform/machine/clock.h"
#include "platform/machine/vga.h"
#include "res/ifile.h"

namespace {

class BytesIn : public IFILE {
  public:
    explicit BytesIn(std::vector<std::uint8_t> b) : bytes(std::move(b)) {}
    std::uint32_t read(void* buffer, std::uint32_t n) override {
        const std::size_t k = std::min<std::size_t>(n, bytes.size() - at);
        std::copy_n(bytes.begin() + std::ptrdiff_t(at), k, static_cast<std::uint8_t*>(buffer));
        at += k;
        return std::uint32_t(k);
    }
    void close() override {}
    bool at_end() override { return at == bytes.size(); }

  private:
    std::vector<std::uint8_t> bytes;
    std::size_t at = 0;
};

// A whole fade step on the emulated VGA in virtual time: the 768 level
// computations, the two retrace waits (a few turns of idle(), which costs no
// real time here) and the 768 DAC port writes.
void BM_FadeStep256(benchmark::State& state) {
    platform::reset_clock();
    platform::reset_vga();
    Screen screen(320, 200);
    Palette from, to;
    for (int i = 0; i < 256; ++i) {
        from.entries[std::size_t(i)] = Colour{std::uint8_t(i & 63), std::uint8_t(i / 4), 0, 0};
        to.entries[std::size_t(i)] = Colour{std::uint8_t(63 - (i & 63)), 20, 63, 0};
    }
    from.fade_start(to, 0, 255, 1 << 30); // never runs out of steps
    for (auto _ : state) {
        from.fade_step(screen);
        benchmark::DoNotOptimize(platform::dac_levels()[3]);
    }
    from.fade_end();
    platform::reset_clock();
}
BENCHMARK(BM_FadeStep256);

void BM_DrawFullScreenBitmap(benchmark::State& state) {
    platform::reset_clock();
    platform::reset_vga();
    Screen screen(320, 200);
    Bitmap picture(320, 200);
    for (std::uint32_t i = 0; i < picture.pixel_count; ++i)
        picture.pixels[i] = std::uint8_t(i * 7);
    for (auto _ : state) {
        picture.draw_on(screen, 0, 0);
        benchmark::DoNotOptimize(platform::display_memory()[12345]);
    }
}
BENCHMARK(BM_DrawFullScreenBitmap);

// A font of 94 glyphs, 4 x 8 with holes, and one line of 80 characters (a
// few blanks and a tab escape among them) that fills a 320-wide page.
void BM_DrawText80(benchmark::State& state) {
    std::vector<Bitmap> glyphs;
    std::string characters;
    for (int c = 33; c < 127; ++c) {
        Bitmap g(4, 8);
        for (std::uint32_t i = 0; i < g.pixel_count; ++i)
            g.pixels[i] = (i + std::uint32_t(c)) % 3 ? std::uint8_t(c) : 0;
        glyphs.push_back(std::move(g));
        characters.push_back(char(c));
    }
    std::vector<const Bitmap*> pointers;
    for (const Bitmap& g : glyphs)
        pointers.push_back(&g);
    BytesIn in(font_bytes(pointers, characters, 3));
    const Font font(in);

    std::string line = "Quorvane\\tSkelwyn Tour '97: halls open at 10, shows every hour, ";
    while (line.size() < 80)
        line.push_back(char('a' + line.size() % 26));
    Bitmap page(320, 200);
    for (auto _ : state) {
        font.draw_text(line.c_str(), page, 0, 100);
        benchmark::DoNotOptimize(page.pixels[100 * 320 + 5]);
    }
    state.counters["characters"] = double(line.size());
}
BENCHMARK(BM_DrawText80);

} // namespace
