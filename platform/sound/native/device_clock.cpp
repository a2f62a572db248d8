#include "platform/sound/native/device_clock.h"

namespace platform::sound {

namespace {
constexpr std::int64_t ns_per_second = 1'000'000'000;
// A late callback moves the estimate by an eighth of its lateness.
constexpr std::int64_t follow = 8;
// Later than this many buffers: the device stopped, start afresh.
constexpr std::int64_t gap_buffers = 4;
} // namespace

std::int64_t DeviceClock::stamp(std::int64_t now_ns, std::int64_t frames) {
    const std::int64_t period = frames * ns_per_second / rate_;
    std::int64_t at = now_ns;
    if (expected_ns_ >= 0 && now_ns >= expected_ns_ &&
        now_ns - expected_ns_ <= gap_buffers * period)
        at = expected_ns_ + (now_ns - expected_ns_) / follow;
    expected_ns_ = at + period;
    return at;
}

} // namespace platform::sound
