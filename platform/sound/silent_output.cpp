/*
 * Turns steady-clock time since start into a frame count and renders the song only up to that
 * frame, into a scratch buffer that is thrown away, so the renderer's publisher still learns the
 * song point. heard_frame renders on demand; keep_up renders only when more than catch_up_ms
 * behind.
 */
#include "platform/sound/silent_output.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "platform/sound/renderer.h"

namespace platform::sound {

namespace {
constexpr std::int64_t ns_per_second = 1'000'000'000;
constexpr std::size_t scratch_frames = 1024;
} // namespace

std::int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

SilentOutput::SilentOutput(Renderer& renderer, std::int64_t heard_frame, Clock clock)
    : renderer_(renderer), clock_(std::move(clock)), resume_frame_(heard_frame),
      scratch_(2 * scratch_frames) {}

bool SilentOutput::start() {
    base_ns_ = clock_();
    // A new song's first frame is heard one frame after it starts.
    base_frame_ = resume_frame_;
    // Only the first start resumes; a start after stop begins again from -1.
    resume_frame_ = -1;
    playing_ = true;
    return true;
}

void SilentOutput::stop() {
    playing_ = false;
}

std::int64_t SilentOutput::frame_now() const {
    // A clock that reads before base_ns_ counts as no time. From base -1, 2.5 s elapsed gives -1 +
    // 96000 + 24000 = 119999.
    const std::int64_t elapsed = std::max<std::int64_t>(clock_() - base_ns_, 0);
    // Seconds and the remainder apart, so that long runs cannot overflow.
    return base_frame_ + elapsed / ns_per_second * Renderer::sample_rate +
           elapsed % ns_per_second * Renderer::sample_rate / ns_per_second;
}

void SilentOutput::render_to(std::int64_t frame) {
    // The frame is an index, so the loop ends once it is rendered, at most 1024 frames per call.
    while (renderer_.frames_rendered() <= frame) {
        const std::int64_t n = std::min<std::int64_t>(frame + 1 - renderer_.frames_rendered(),
                                                      std::int64_t(scratch_frames));
        renderer_.render(scratch_.data(), std::size_t(n));
    }
}

std::int64_t SilentOutput::heard_frame() {
    if (!playing_) return -1;
    const std::int64_t heard = frame_now();
    render_to(heard);
    return heard;
}

void SilentOutput::keep_up() {
    if (!playing_) return;
    const std::int64_t heard = frame_now();
    if (heard - renderer_.frames_rendered() >
        std::int64_t(Renderer::sample_rate) * catch_up_ms / 1000)
        render_to(heard);
}

} // namespace platform::sound
