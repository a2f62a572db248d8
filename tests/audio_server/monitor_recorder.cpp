/*
 * Records a PulseAudio source on a threaded main loop and times its frames on the steady clock.
 * start connects a context and then a 48 kHz stereo record stream, waiting under the loop lock
 * until each is ready. on_read runs on the loop's thread: it appends the left channel and, once a
 * second has been recorded, one steady-minus-stream-time offset per read. left, frame0_ns and
 * timing_reports copy that state under the mutex from any thread. stop releases the stream,
 * context and loop, and does nothing once loop_ is null.
 */
#include "monitor_recorder.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>

namespace qvtest {

namespace {

std::int64_t steady_now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

MonitorRecorder::~MonitorRecorder() {
    stop();
}

// Wakes the wait in start so that it checks the new context state.
void MonitorRecorder::on_state(pa_context*, void* self) {
    pa_threaded_mainloop_signal(static_cast<MonitorRecorder*>(self)->loop_, 0);
}

void MonitorRecorder::on_stream_state(pa_stream*, void* self) {
    pa_threaded_mainloop_signal(static_cast<MonitorRecorder*>(self)->loop_, 0);
}

void MonitorRecorder::on_read(pa_stream* s, std::size_t, void* user) {
    auto* self = static_cast<MonitorRecorder*>(user);
    // on_read fills left_ on the loop's thread while the caller may be copying it, so both sides
    // hold mutex_.
    std::lock_guard lock(self->mutex_);
    for (;;) {
        const void* data = nullptr;
        std::size_t bytes = 0;
        if (pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0) break;
        // Four bytes a frame: two 16-bit channels.
        const std::size_t frames = bytes / 4;
        if (!data) {
            // A hole in the recording: silence keeps the frames counted.
            self->left_.insert(self->left_.end(), frames, 0);
        } else {
            const auto* stereo = static_cast<const std::int16_t*>(data);
            for (std::size_t i = 0; i < frames; ++i)
                self->left_.push_back(stereo[2 * i]);
        }
        // Drop releases the fragment just read, so the next peek moves on; without it the same
        // data would come back.
        pa_stream_drop(s);
    }
    // The server's clock estimate needs a moment to settle.
    pa_usec_t usec = 0;
    // After one second of frames (48000), each read adds steady now minus the stream time; at
    // steady 5.0 s with stream time 2.0 s the offset is 3.0 s, the steady time of frame 0.
    if (self->left_.size() >= std::size_t(rate) && pa_stream_get_time(s, &usec) == 0)
        self->offsets_.push_back(steady_now_ns() - std::int64_t(usec) * 1000);
}

bool MonitorRecorder::start(const std::string& source, std::string& error) {
    loop_ = pa_threaded_mainloop_new();
    if (!loop_ || pa_threaded_mainloop_start(loop_) < 0) {
        error = "cannot start a PulseAudio main loop";
        return false;
    }
    pa_threaded_mainloop_lock(loop_);
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "qv monitor recorder");
    pa_context_set_state_callback(context_, &MonitorRecorder::on_state, this);
    bool ok = pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
    // Waits on each state change that on_state signals; a failed or terminated context ends the
    // wait with ok false.
    while (ok && pa_context_get_state(context_) != PA_CONTEXT_READY) {
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)))
            ok = false;
        else
            pa_threaded_mainloop_wait(loop_);
    }
    if (ok) {
        const pa_sample_spec spec{PA_SAMPLE_S16LE, rate, 2};
        stream_ = pa_stream_new(context_, "monitor", &spec, nullptr);
        pa_stream_set_state_callback(stream_, &MonitorRecorder::on_stream_state, this);
        pa_stream_set_read_callback(stream_, &MonitorRecorder::on_read, this);
        pa_buffer_attr attr{};
        attr.maxlength = std::uint32_t(-1);
        // 48000 / 200 = 240 frames, times 4 bytes, is 960 bytes: 5 ms a fragment.
        attr.fragsize = std::uint32_t(rate / 200 * 4); // 5 ms
        const auto flags = pa_stream_flags_t(
            PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
        ok = pa_stream_connect_record(stream_, source.c_str(), &attr, flags) >= 0;
        while (ok && pa_stream_get_state(stream_) != PA_STREAM_READY) {
            if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream_)))
                ok = false;
            else
                pa_threaded_mainloop_wait(loop_);
        }
    }
    if (!ok)
        error =
            std::string("cannot record ") + source + ": " + pa_strerror(pa_context_errno(context_));
    pa_threaded_mainloop_unlock(loop_);
    // Unlocks first because stop takes the loop lock itself.
    if (!ok) stop();
    return ok;
}

void MonitorRecorder::stop() {
    // Returns early when start never made a loop or stop already ran, so the destructor after an
    // explicit stop does nothing.
    if (!loop_) return;
    pa_threaded_mainloop_lock(loop_);
    if (stream_) {
        // Clearing the read callback first means on_read is not called during the teardown.
        pa_stream_set_read_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }
    if (context_) {
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
    loop_ = nullptr;
}

std::vector<std::int16_t> MonitorRecorder::left() const {
    std::lock_guard lock(mutex_);
    return left_;
}

std::int64_t MonitorRecorder::frame0_ns() const {
    std::lock_guard lock(mutex_);
    // No offsets until a second is recorded, so a shorter recording gives -1.
    if (offsets_.empty()) return -1;
    std::vector<std::int64_t> sorted = offsets_;
    // With an even count this takes the upper middle: four offsets give index 2.
    std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(sorted.size() / 2),
                     sorted.end());
    return sorted[sorted.size() / 2];
}

int MonitorRecorder::timing_reports() const {
    std::lock_guard lock(mutex_);
    return int(offsets_.size());
}

} // namespace qvtest
