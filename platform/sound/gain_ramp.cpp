#include "platform/sound/gain_ramp.h"

#include <algorithm>

namespace platform::sound {

GainRamp::GainRamp(int ramp_frames) : ramp_frames_(std::max(ramp_frames, 1)), done_(ramp_frames_) {}

void GainRamp::set_volume(int volume) {
    target_.store(std::clamp(volume, 0, full_volume), std::memory_order_relaxed);
}

void GainRamp::settle() {
    ramp_target_ = target_.load(std::memory_order_relaxed);
    current_ = float(ramp_target_) / full_volume;
    done_ = ramp_frames_;
}

void GainRamp::apply(float* stereo, std::size_t frames) {
    int target = target_.load(std::memory_order_relaxed);
    if (target != ramp_target_) {
        // Each change gets the whole ramp, whatever its size: the show's fade
        // lowers the volume one step a frame, slower than the ramp.
        ramp_target_ = target;
        ramp_from_ = current_;
        done_ = 0;
    }
    const float to = float(ramp_target_) / full_volume;
    for (std::size_t i = 0; i < frames; ++i) {
        if (done_ < ramp_frames_) {
            ++done_;
            current_ = ramp_from_ + (to - ramp_from_) * float(done_) / float(ramp_frames_);
        }
        stereo[2 * i] *= current_;
        stereo[2 * i + 1] *= current_;
    }
}

} // namespace platform::sound
