// The master volume, 0 to 64.  A new volume is reached over a short ramp
// instead of at once, so that volume steps do not click.
#pragma once

#include <atomic>
#include <cstddef>

namespace platform::sound {

class GainRamp {
  public:
    static constexpr int full_volume = 64;

    explicit GainRamp(int ramp_frames);

    // Any thread.  Values outside 0..64 are clamped.
    void set_volume(int volume);
    int volume() const { return target_.load(std::memory_order_relaxed); }

    // Rendering thread.  Jumps to the current volume, with no ramp (a song
    // that starts afresh).
    void settle();
    // Scales interleaved stereo frames by the gain, ramping toward the volume.
    void apply(float* stereo, std::size_t frames);
    float gain() const { return current_; }

  private:
    int ramp_frames_;
    std::atomic<int> target_{full_volume};
    int ramp_target_ = full_volume;
    float ramp_from_ = 1.0f;
    float current_ = 1.0f;
    int done_ = 0; // frames of the ramp so far; ramp_frames_ when settled
};

} // namespace platform::sound
