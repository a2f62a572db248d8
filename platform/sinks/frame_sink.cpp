/*
 * Keeps one process-wide list of frame sinks and, on each emit_frame, scans the screen into one
 * shared buffer and hands the same Frame to every sink, in the order the sinks were registered.
 */
#include "platform/sinks/frame_sink.h"

#include <algorithm>
#include <vector>

#include "platform/machine/vga.h"

namespace platform {

namespace {
std::vector<FrameSink*>& sinks() {
    // A function-local static exists from the first call, whatever the order in which other static
    // objects register sinks.
    static std::vector<FrameSink*> list;
    return list;
}
} // namespace

void add_frame_sink(FrameSink* sink) {
    // Null and repeated registrations are ignored, so each sink gets each frame once.
    if (sink && std::find(sinks().begin(), sinks().end(), sink) == sinks().end())
        sinks().push_back(sink);
}

void remove_frame_sink(FrameSink* sink) {
    sinks().erase(std::remove(sinks().begin(), sinks().end(), sink), sinks().end());
}

bool have_frame_sinks() {
    return !sinks().empty();
}

void emit_frame(std::int64_t number) {
    const int w = screen_width(), h = screen_height();
    if (sinks().empty() || w == 0) return;
    // The buffer is reused for every frame, so a Frame's pixels are valid only during the frame
    // calls; a sink that needs them later must copy them.
    static std::vector<std::uint8_t> pixels;
    pixels.resize(std::size_t(w) * std::size_t(h));
    scan_out(pixels.data());
    Frame f;
    f.number = number;
    f.time = now();
    f.mode = bios_current_mode();
    f.width = w;
    f.height = h;
    f.pixels = pixels.data();
    f.dac = dac_levels();
    // A sink may remove itself (a recording that failed), so walk a copy.
    const std::vector<FrameSink*> current = sinks();
    for (FrameSink* sink : current)
        sink->frame(f);
}

} // namespace platform
