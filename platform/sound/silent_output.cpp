#include "platform/sound/silent_output.h"

#include <chrono>
#include <system_error>
#include <vector>

#include "platform/sound/renderer.h"

namespace platform::sound {

std::int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

SilentOutput::SilentOutput(Renderer& renderer, std::int64_t heard_frame)
    : renderer_(renderer), resume_frame_(heard_frame) {}

SilentOutput::~SilentOutput() {
    stop();
}

bool SilentOutput::start() {
    stop();
    base_ns_ = steady_ns();
    // A new song's first frame is heard one frame after it starts.
    base_frame_ = resume_frame_;
    resume_frame_ = -1;
    renderer_.positions().set_clock(base_frame_, base_ns_, base_frame_);
    stopping_ = false;
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void SilentOutput::stop() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

std::int64_t SilentOutput::heard_frame() {
    return renderer_.positions().heard_frame(steady_ns());
}

void SilentOutput::run() {
    constexpr std::int64_t period_frames = std::int64_t(Renderer::sample_rate) * period_ms / 1000;
    std::vector<std::int16_t> scratch(2 * period_frames);
    const std::int64_t rate = Renderer::sample_rate;
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        std::int64_t now = steady_ns();
        std::int64_t elapsed = now - base_ns_;
        std::int64_t heard = base_frame_ + elapsed / 1'000'000'000 * rate +
                             elapsed % 1'000'000'000 * rate / 1'000'000'000;
        // Stay one period ahead of the listener, like a device's buffer.
        std::int64_t wanted = heard + period_frames + 1;
        while (renderer_.frames_rendered() < wanted) {
            std::int64_t n =
                std::min<std::int64_t>(wanted - renderer_.frames_rendered(), period_frames);
            renderer_.render(scratch.data(), std::size_t(n));
        }
        renderer_.positions().set_clock(heard, now, renderer_.frames_rendered() - 1);
        wake_.wait_until(lock,
                         std::chrono::steady_clock::time_point(std::chrono::nanoseconds(now)) +
                             std::chrono::milliseconds(period_ms),
                         [this] { return stopping_; });
    }
}

} // namespace platform::sound
