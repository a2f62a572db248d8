// The sound output through SDL audio.  The callback renders its buffer in
// small sub-chunks and stamps the buffer with the time it was asked for, so
// that the show can tell which frame is leaving the speakers now: the first
// frame of a buffer is heard one device buffer after the callback asked for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sound/native/device_clock.h"
#include "platform/sound/output.h"

namespace platform::sound {

class Renderer;

class SdlOutput : public Output {
  public:
    static constexpr int buffer_frames = 1024;

    // Opens the device named (the default output with an empty name),
    // paused.  Null when it cannot be opened.  SDL's audio must be up.
    static std::unique_ptr<SdlOutput> open(Renderer& renderer, const std::string& device);
    ~SdlOutput() override;

    bool start() override;
    void stop() override;
    std::int64_t heard_frame() override;
    bool failed() override;

    // Frames between the callback and the speaker.
    int latency_frames() const { return latency_frames_; }

    // The callback's work, apart from the device so that it can be driven
    // with a made-up clock: fills a device buffer asked for at `now_ns`.
    static void pull(Renderer& renderer, DeviceClock& clock, std::int16_t* stereo,
                     std::size_t frames, int latency_frames, std::int64_t now_ns);

    // SDL's audio subsystem, counted: every successful audio_up needs its
    // audio_down.
    static bool audio_up();
    static void audio_down();
    static std::vector<std::string> device_names();
    // Why the last open (or audio_up) failed, in SDL's words.
    static std::string last_error();

  private:
    SdlOutput(Renderer& renderer, std::uint32_t device, int latency_frames);
    static void callback(void* self, std::uint8_t* stream, int bytes);

    Renderer& renderer_;
    std::uint32_t device_;
    int latency_frames_;
    DeviceClock clock_;
    bool playing_ = false;
};

} // namespace platform::sound
