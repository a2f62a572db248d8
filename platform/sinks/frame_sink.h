// What every host hands to captures and recordings at the end of each
// vertical retrace in a graphics mode (ShowHost::frame_ended, platform/hosts/show_host.h): the
// picture as DAC indices and the DAC.
#pragma once

#include <cstdint>

#include "platform/machine/clock.h"

namespace platform {

struct Frame {
    std::int64_t number = 0;              // retraces ended since the program started
    Ticks time = 0;                       // emulated time of the retrace end
    std::uint8_t mode = 0;                // BIOS video mode (13h or 12h)
    int width = 0;                        // 320 or 640
    int height = 0;                       // 200 or 480
    const std::uint8_t* pixels = nullptr; // width * height DAC indices
    const std::uint8_t* dac = nullptr;    // 256 entries of 6-bit red, green, blue
};

class FrameSink {
  public:
    virtual ~FrameSink() = default;
    virtual void frame(const Frame& f) = 0;
};

// Sinks that receive every frame that ends in a graphics mode (captures,
// recordings).  The caller keeps each sink alive while it is registered.
void add_frame_sink(FrameSink* sink);
void remove_frame_sink(FrameSink* sink);
bool have_frame_sinks();

// A retrace has ended and display memory and the DAC hold frame `number`; in
// a graphics mode, hands it to every registered sink.
void emit_frame(std::int64_t number);

} // namespace platform
