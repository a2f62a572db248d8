/*
 * Maps page-clock milliseconds to emulated ticks from the origin start() sets; step() stores each
 * fresh reading, due() reuses it, both through step_at().
 */
#include "platform/hosts/page_clock.h"

#include <cmath>

namespace platform {

namespace {
constexpr double ticks_per_ms = double(dot_clock_hz) / 1000.0;
} // namespace

PageClock::Step PageClock::step(Ticks to, double now_ms) {
    read_ms_ = now_ms;
    return step_at(to, now_ms);
}

bool PageClock::due(Ticks to) const {
    // Only an exact landing at `to` counts; a landing that would drop frames needs a fresh
    // reading.
    return started_ && step_at(to, read_ms_) == Step{Step::land, 0, to};
}

PageClock::Step PageClock::step_at(Ticks to, double now_ms) const {
    if (!started_) return {Step::wait_for_start, 0, to};
    const double target = origin_ms_ + double(to) / ticks_per_ms;
    if (now_ms >= target)
        return {Step::land, 0, catch_up(to, Ticks((now_ms - origin_ms_) * ticks_per_ms) - to)};
    if (target - now_ms < shortest_yield_ms) return {Step::land, 0, to};
    return {Step::sleep, unsigned(std::ceil(target - now_ms)), to};
}

void PageClock::start(Ticks at, double now_ms) {
    started_ = true;
    origin_ms_ = now_ms - double(at) / ticks_per_ms;
    read_ms_ = now_ms;
}

} // namespace platform
