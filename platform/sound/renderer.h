// Turns the playing module into 16-bit stereo frames for whichever device
// pulls them, publishing the song point every few frames as it goes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/sound/gain_ramp.h"
#include "platform/sound/position_publisher.h"

namespace platform {
class SoundModule;
}

namespace platform::sound {

class Renderer {
  public:
    static constexpr int sample_rate = 48000;
    // Points are published every sub-chunk: 0.67 ms at 48 kHz.
    static constexpr std::size_t sub_chunk_frames = 32;
    // Volume changes take 10 ms.
    static constexpr int ramp_frames = sample_rate / 100;

    Renderer();

    // While no device pulls frames: plays `module` from `from` (its order
    // and row; its start by default) as frame 0, or nothing with null.
    void attach(SoundModule* module, SongPoint from = {});
    SoundModule* module() const { return module_; }

    // The pulling thread: renders `frames` frames (silence with no module).
    void render(std::int16_t* stereo, std::size_t frames);
    // Frames rendered since attach.
    std::int64_t frames_rendered() const { return frames_.load(std::memory_order_acquire); }

    PositionPublisher& positions() { return positions_; }
    // The master volume.  Its value is always the show's; it is applied
    // here unless the device applies it itself.
    GainRamp& gain() { return gain_; }
    // While no device pulls: the device applies the master volume itself,
    // so render at full volume (true), or apply it here again (false).
    void set_volume_by_device(bool by_device);

  private:
    SoundModule* module_ = nullptr;
    std::atomic<std::int64_t> frames_{0};
    PositionPublisher positions_;
    GainRamp gain_;
    std::atomic<bool> volume_by_device_{false};
    float scratch_[2 * sub_chunk_frames];
};

// Float to 16-bit with clipping.
void float_to_s16(const float* in, std::int16_t* out, std::size_t samples);

} // namespace platform::sound
