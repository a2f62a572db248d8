/*
 * Renders the sound stream chunk by chunk as emulated time passes, handing each chunk to the WAV
 * file and the sample sink when present, with silence while no song plays. produced_ counts the
 * stream frames rendered so far and only grows; HeadlessOutput forwards start, stop and
 * heard_frame to the stream at the clock's current time.
 */
#include "platform/sound/headless_output.h"

#include <algorithm>

#include "platform/sound/renderer.h"

namespace platform::sound {

namespace {
// Largest piece rendered at once; buffer_ holds this many stereo frames, two samples each.
constexpr std::int64_t chunk_frames = 4096;
}

HeadlessStream::HeadlessStream(Renderer& renderer)
    : renderer_(renderer), buffer_(2 * chunk_frames) {}

bool HeadlessStream::configure(const char* wav_path) {
    finish();
    produced_ = 0;
    song_start_ = 0;
    song_ = false;
    if (!wav_path) return true;
    return wav_.open(wav_path, Renderer::sample_rate);
}

void HeadlessStream::set_sink(SoundSampleSink sink, void* user) {
    sink_ = sink;
    sink_user_ = user;
}

bool HeadlessStream::finish() {
    return wav_.finish();
}

std::int64_t HeadlessStream::frame_at(Ticks t) {
    if (t <= 0) return 0;
    // Whole seconds apart, so that the product cannot overflow.
    return t / dot_clock_hz * Renderer::sample_rate +
           t % dot_clock_hz * Renderer::sample_rate / dot_clock_hz;
}

void HeadlessStream::produce_until(std::int64_t end) {
    bool wanted = song_ || wav_.is_open() || sink_;
    while (produced_ < end) {
        std::int64_t n = std::min(end - produced_, chunk_frames);
        // With no song, WAV or sink, time is skipped unrendered, but produced_ still moves so that
        // a later song starts at the right frame.
        if (!wanted) {
            produced_ = end;
            return;
        }
        if (song_)
            renderer_.render(buffer_.data(), std::size_t(n));
        else
            std::fill_n(buffer_.begin(), 2 * n, std::int16_t(0));
        if (wav_.is_open()) wav_.write(buffer_.data(), std::size_t(n));
        if (sink_) sink_(buffer_.data(), std::size_t(n), sink_user_);
        produced_ += n;
    }
}

void HeadlessStream::advance(Ticks t) {
    // Plus one so that the frame heard at `t` itself is rendered.
    produce_until(frame_at(t) + 1);
}

void HeadlessStream::begin_song(Ticks t) {
    std::int64_t start = frame_at(t);
    produce_until(start);
    // If the stream has already run past `start`, the song's frame 0 is the first frame not yet
    // produced.
    song_start_ = std::max(start, produced_);
    song_ = true;
}

void HeadlessStream::end_song(Ticks t) {
    if (!song_) return;
    advance(t);
    song_ = false;
}

std::int64_t HeadlessStream::heard_song_frame(Ticks t) {
    advance(t);
    return frame_at(t) - song_start_;
}

bool HeadlessOutput::start() {
    stream_.begin_song(now());
    return true;
}

void HeadlessOutput::stop() {
    stream_.end_song(now());
}

std::int64_t HeadlessOutput::heard_frame() {
    return stream_.heard_song_frame(now());
}

} // namespace platform::sound
