// When did the device really ask for this buffer?  The callback's thread
// can wake late (a busy machine), but the converter behind it keeps its own
// steady pace from the data already queued.  So a callback later than the
// pace predicts is taken mostly as the prediction, and only slowly pulls
// the estimate after it (the device's crystal drifts a little against ours);
// an early one, or a long gap (a pause, an underrun), resets the estimate.
#pragma once

#include <cstdint>

namespace platform::sound {

class DeviceClock {
  public:
    explicit DeviceClock(int sample_rate) : rate_(sample_rate) {}

    void reset() { expected_ns_ = -1; }
    // A callback at `now_ns` for a buffer of `frames`: returns the instant
    // the device asked for it.
    std::int64_t stamp(std::int64_t now_ns, std::int64_t frames);

  private:
    int rate_;
    std::int64_t expected_ns_ = -1;
};

} // namespace platform::sound
