// Records the show as a video with its music (--record FILE): every frame the
// headless host hands over and every sample the sound kit renders.  It is
// built, with the FFmpeg libraries it needs, into the recorder module that
// the host loads only for --record (platform/sinks/recording.h).
//
// FILE ending in .mp4 gets H.264 and AAC, FILE ending in .webm VP9 and Opus.
// The picture is scaled (nearest neighbour) to one fixed size, 1440x1080
// unless told otherwise, and marked to be shown at 4:3, so that mode 13h and
// mode 12h fill the same frame (WebM keeps the display width in whole pixels:
// at sizes whose 4:3 width is not one, within half a pixel of it).
//
// Video timestamps are the frames' own emulated times, counted in dot-clock
// ticks (1/25175000 s) in MP4; WebM keeps milliseconds, its only time base.
// A frame that shows the same picture and colours as the one before adds no
// picture to the stream; the one before simply lasts longer.  So the stream
// has variable frame rate on the retrace grid: 70.086 Hz in mode 13h, 59.94 Hz
// in mode 12h, wherever the picture moves, and costs nothing while it stands
// still.  The recording starts at time 0, black until the first frame, and
// the sound is sample n at n / rate seconds from time 0, so both stay in step
// without any correction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/machine/clock.h"
#include "platform/sinks/recording.h"

namespace platform {

enum class RecordProgress {
    automatic, // a progress line when standard error is a terminal, else a summary
    terminal,
    summary,
    none,
};

class Recorder final : public Recording {
  public:
    Recorder();
    ~Recorder() override; // finishes a recording still open
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Checks the file's kind and the encoders, creates the file and writes its
    // header; stereo sound at `sample_rate`.  False, with one line in `error`,
    // when the file cannot be recorded; the show should not start then.
    bool open(const std::string& path, RecordSize size, int sample_rate, std::string& error,
              RecordProgress progress = RecordProgress::automatic);

    // Frames arrive in time order; text mode sends none.
    void frame(const Frame& f) override;

    // Interleaved 16-bit stereo, continuing from the samples before.
    void samples(const std::int16_t* interleaved_stereo, std::size_t frames) override;

    // For sound_set_sample_sink, with the recorder as `user`.
    static void sample_sink(const std::int16_t* interleaved_stereo, std::size_t frames, void* user);

    // Ends the recording at emulated time `end`: the last picture lasts until
    // then and the sound is padded with silence (or cut) to the same length.
    // Writes the summary.  False, with one line in `error`, when encoding or
    // writing failed at any point.  Further calls return the same result.
    bool finish(Ticks end, std::string& error) override;

    bool is_open() const;

  private:
    struct State;
    std::unique_ptr<State> s_;
};

} // namespace platform
