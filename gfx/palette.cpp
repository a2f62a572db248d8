/*
 * Holds a 256-entry palette, reads and writes .pal triples, and sends entries to the VGA DAC after
 * waiting for a vertical retrace. A fade takes three calls. fade_start stores per-channel steps in
 * 1/256 of a level in deltas and copies the start colours into work. Each fade_step recomputes
 * work from the unchanged entries and writes it. fade_end frees that state. fade runs the three in
 * order.
 */
#include "gfx/palette.h"

#include <algorithm>

#include "gfx/surface.h"
#include "platform/machine/clock.h"
#include "platform/machine/vga.h"
#include "res/ifile.h"

namespace {

constexpr int pal_size = 768;

// The part of first..last that names entries; empty (lo > hi) if none does.
struct Range {
    int lo, hi;
};
Range entry_range(int first, int last) {
    // 250..300 gives 250..255; 300..400 gives lo 300 above hi 255, which callers treat as empty.
    return {std::max(first, 0), std::min(last, 255)};
}

bool in_retrace() {
    return platform::port_in(platform::vga_port::input_status_1) & platform::input_status_retrace;
}

// 8.8 fixed point: (delta x k + start x 256) / 256, rounding toward zero.
std::uint8_t level_at(std::int32_t delta, std::int32_t k, std::uint8_t start) {
    // From 0 towards 63 in 4 steps, delta is 4032, so k 1, 2, 3 give 15, 31, 47. Each level is
    // computed from the start, so rounding does not build up over the steps.
    return std::uint8_t((std::int64_t(delta) * k + std::int64_t(start) * 256) / 256);
}

std::int32_t delta_of(std::uint8_t from, std::uint8_t to, std::int32_t steps) {
    return (std::int32_t(to) - std::int32_t(from)) * 256 / steps; // toward zero
}

} // namespace

Palette::Palette() {
    set_all(black);
}

void Palette::set_all(std::uint32_t value) {
    // Aggregate order is blue, green, red, unused, so the lowest byte of value is blue.
    const Colour c{std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
                   std::uint8_t(value >> 24)};
    entries.fill(c);
}

IFILE* Palette::load_pal(IFILE* in, int from, int to) {
    std::uint8_t levels[pal_size] = {};
    // All 768 bytes are read whatever the range, so the stream moves past the whole palette.
    if (in) in->read(levels, pal_size);
    const Range r = entry_range(from, to);
    for (int i = r.lo; i <= r.hi; ++i)
        entries[std::size_t(i)] = Colour{levels[3 * i + 2], levels[3 * i + 1], levels[3 * i], 0};
    return in;
}

IFILE* Palette::load_pal(IFILE* in) {
    return load_pal(in, 0, 255);
}

void Palette::upload(int from, int to) const {
    const Range r = entry_range(from, to);
    // An empty range returns without waiting for a retrace.
    if (r.lo > r.hi) return;
    write_dac(r.lo, r.hi - r.lo + 1, &entries[std::size_t(r.lo)]);
}

void Palette::upload_all() const {
    upload(0, 255);
}

void Palette::fade_start(const Palette& target, int from, int to, int n) {
    // Starting again replaces any fade in progress. deltas and work have a slot for every entry,
    // indexed by entry number, though only first..last are filled.
    deltas = std::make_unique<std::int32_t[]>(256 * 3);
    work = std::make_unique<Colour[]>(256);
    steps = std::max(n, 1);
    step = 0;
    const Range r = entry_range(from, to);
    first = r.lo;
    last = r.hi; // below first: nothing to fade
    for (int i = first; i <= last; ++i) {
        const Colour& a = entries[std::size_t(i)];
        const Colour& b = target.entries[std::size_t(i)];
        work[i] = a;
        deltas[3 * i + 0] = delta_of(a.red, b.red, steps);
        deltas[3 * i + 1] = delta_of(a.green, b.green, steps);
        deltas[3 * i + 2] = delta_of(a.blue, b.blue, steps);
    }
}

void Palette::fade_step(Surface& screen) {
    // With steps 4, k takes 1, 2, 3; the fourth call and any later one find step 3 and return, so
    // the target colours themselves are not written here.
    if (!deltas || !work || step >= steps - 1) return;
    const std::int32_t k = ++step;
    for (int i = first; i <= last; ++i) {
        const Colour& start = entries[std::size_t(i)];
        Colour& shown = work[i];
        shown.red = level_at(deltas[3 * i + 0], k, start.red);
        shown.green = level_at(deltas[3 * i + 1], k, start.green);
        shown.blue = level_at(deltas[3 * i + 2], k, start.blue);
    }
    screen.wait_retrace();
    if (first <= last) write_dac(first, last - first + 1, &work[first]);
}

void Palette::fade_end() {
    deltas.reset();
    work.reset();
}

void Palette::fade(Surface& screen, const Palette& target, int from, int to, int n) {
    fade_start(target, from, to, n);
    // The last of the n calls finds no step left. With n 0 or less, the fade has one step and
    // shows nothing.
    for (int i = 0; i < n; ++i)
        fade_step(screen);
    fade_end();
}

void write_dac(int start, int count, const Colour* entries) {
    count = std::clamp(count, 0, 256);
    while (in_retrace())
        platform::idle();
    while (!in_retrace())
        platform::idle();
    // The index goes out even when entries is null or count is 0.
    platform::port_out(platform::vga_port::dac_write_index, std::uint8_t(start));
    if (!entries) return;
    for (int i = 0; i < count; ++i) {
        platform::port_out(platform::vga_port::dac_data, entries[i].red);
        platform::port_out(platform::vga_port::dac_data, entries[i].green);
        platform::port_out(platform::vga_port::dac_data, entries[i].blue);
    }
}

std::vector<std::uint8_t> pal_bytes(const Palette& palette) {
    std::vector<std::uint8_t> v;
    v.reserve(pal_size);
    // Each entry gives red, green, blue, the order load_pal reads, 768 bytes in all.
    for (const Colour& c : palette.entries) {
        v.push_back(c.red);
        v.push_back(c.green);
        v.push_back(c.blue);
    }
    return v;
}
