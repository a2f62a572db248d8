#include "platform/sound/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/sound/sound_module.h"

namespace platform::sound {

Renderer::Renderer() : positions_(sample_rate), gain_(ramp_frames) {}

void Renderer::attach(SoundModule* module, SongPoint from) {
    module_ = module;
    frames_.store(0, std::memory_order_release);
    SongPoint start;
    if (module_) {
        module_->restart(from.order, from.row);
        start = module_->point();
    }
    positions_.reset(start);
    gain_.settle();
}

void Renderer::set_volume_by_device(bool by_device) {
    // Back from a device's own volume: the current volume at once, with no
    // ramp from what was last applied here.
    if (!by_device) gain_.settle();
    volume_by_device_.store(by_device, std::memory_order_relaxed);
}

void Renderer::render(std::int16_t* stereo, std::size_t frames) {
    if (!module_) {
        std::memset(stereo, 0, frames * 2 * sizeof *stereo);
        frames_.fetch_add(std::int64_t(frames), std::memory_order_acq_rel);
        return;
    }
    // Small pieces, so that the point published for a frame is never more
    // than a sub-chunk late.
    while (frames > 0) {
        std::size_t n = std::min(frames, sub_chunk_frames);
        SongPoint point;
        std::size_t got = module_->render(scratch_, n, sample_rate, &point);
        if (got < n) std::fill(scratch_ + 2 * got, scratch_ + 2 * n, 0.0f);
        if (!volume_by_device_.load(std::memory_order_relaxed)) gain_.apply(scratch_, n);
        float_to_s16(scratch_, stereo, 2 * n);
        std::int64_t last = frames_.load(std::memory_order_relaxed) + std::int64_t(n) - 1;
        positions_.publish(last, point);
        frames_.store(last + 1, std::memory_order_release);
        stereo += 2 * n;
        frames -= n;
    }
}

void float_to_s16(const float* in, std::int16_t* out, std::size_t samples) {
    for (std::size_t i = 0; i < samples; ++i) {
        float x = std::isnan(in[i]) ? 0.0f : in[i];
        float v = std::clamp(x, -1.0f, 1.0f) * 32767.0f;
        out[i] = std::int16_t(std::lrint(v));
    }
}

} // namespace platform::sound
