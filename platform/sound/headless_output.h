// Sound in the headless host: the output stream follows the emulated clock.
// Stream frame n is heard during [n, n + 1) / rate seconds of emulated time,
// from time 0 on; by emulated time t every frame up to the one heard at t has
// been rendered.  The stream carries silence when no song plays, so that a
// recording stays in step with the captured frames.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine/clock.h"
#include "platform/sound/output.h"
#include "platform/sound/sound_kit.h"
#include "platform/sound/wav_file.h"

namespace platform::sound {

class Renderer;

class HeadlessStream {
  public:
    explicit HeadlessStream(Renderer& renderer);

    // Back to time 0, with no song; a WAV file too when a path is given.
    bool configure(const char* wav_path);
    void set_sink(SoundSampleSink sink, void* user);
    // Finishes the WAV file; false if writing it failed.
    bool finish();

    // Renders up to the frame heard at `t`.
    void advance(Ticks t);
    // The renderer has a new song: its frame 0 is heard from the sample
    // boundary at or after `t`.
    void begin_song(Ticks t);
    void end_song(Ticks t);
    // Song frame heard at `t` (after advancing there); -1 before the first.
    std::int64_t heard_song_frame(Ticks t);

    static std::int64_t frame_at(Ticks t);

  private:
    void produce_until(std::int64_t end);

    Renderer& renderer_;
    std::int64_t produced_ = 0;
    std::int64_t song_start_ = 0;
    bool song_ = false;
    WavFile wav_;
    std::string wav_path_;
    SoundSampleSink sink_ = nullptr;
    void* sink_user_ = nullptr;
    std::vector<std::int16_t> buffer_;
};

class HeadlessOutput : public Output {
  public:
    explicit HeadlessOutput(HeadlessStream& stream) : stream_(stream) {}
    bool start() override;
    void stop() override;
    std::int64_t heard_frame() override;

  private:
    HeadlessStream& stream_;
};

} // namespace platform::sound
