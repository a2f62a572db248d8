// A recording of the show (--record FILE) as the host sees it.
//
// The encoder and the FFmpeg libraries behind it (with their whole codec
// stack, over a hundred shared libraries) live in a module of their own,
// quorvane-record.so, that open_recording loads only when a recording is
// asked for: the show itself starts without them.  The module is looked for
// beside the program (a build folder) and in the installed place, the
// program's ${libdir}/quorvane folder, both found from /proc/self/exe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "platform/machine/clock.h"
#include "platform/sinks/frame_sink.h"

namespace platform {

struct RecordSize {
    int width = 1440;
    int height = 1080;
};

// The sizes a recording can have: even numbers (4:2:0 chroma covers two by
// two pixels) from 16 to 8192.
constexpr int record_side_min = 16;
constexpr int record_side_max = 8192;
constexpr bool record_size_allowed(RecordSize size) {
    for (const int side : {size.width, size.height})
        if (side < record_side_min || side > record_side_max || side % 2 != 0) return false;
    return true;
}

// Reads WIDTHxHEIGHT (--record-size).  On failure, `error` says what is
// wrong in one line.
bool parse_record_size(const std::string& text, RecordSize& out, std::string& error);

// A recording being made: it receives every frame (as a frame sink) and
// every sample the sound kit renders, and is finished when the show ends.
class Recording : public FrameSink {
  public:
    // Interleaved 16-bit stereo, continuing from the samples before.
    virtual void samples(const std::int16_t* interleaved_stereo, std::size_t frames) = 0;
    // Ends the recording at emulated time `end`.  False, with one line in
    // `error`, when encoding or writing failed at any point.
    virtual bool finish(Ticks end, std::string& error) = 0;
};

// Loads the recorder module and starts a recording into `path`: stereo sound
// at `sample_rate`, progress on standard error.  Null, with one line in
// `error`, when the module cannot be loaded or the file cannot be recorded;
// the show should not start then.
std::unique_ptr<Recording> open_recording(const std::string& path, RecordSize size, int sample_rate,
                                          std::string& error);

// What the module exports under the name below, and what open_recording
// calls: a new recording, or null with one line in `error`.  The name carries
// the version of this interface, so that a module from another build is
// refused, never called.
using RecorderEntry = Recording* (*)(const std::string& path, RecordSize size, int sample_rate,
                                     std::string& error);
constexpr const char* recorder_entry_name = "quorvane_recorder_open_v1";

} // namespace platform
