// Records what a PulseAudio sink plays, from its monitor source, and places
// every recorded frame on the steady clock with the server's own timing: the
// record stream's time is that of the frame the sink is playing now (the
// server corrects a monitor's time by the sink's own buffer).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

namespace qvtest {

class MonitorRecorder {
  public:
    static constexpr int rate = 48000;

    MonitorRecorder() = default;
    MonitorRecorder(const MonitorRecorder&) = delete;
    MonitorRecorder& operator=(const MonitorRecorder&) = delete;
    ~MonitorRecorder();

    // Connects to the server PULSE_SERVER names (or the default one) and
    // records `source` ("out.monitor").  False, with `error`, when it cannot.
    bool start(const std::string& source, std::string& error);
    void stop();

    // The left channel of everything recorded so far.
    std::vector<std::int16_t> left() const;
    // Steady-clock nanoseconds at which recorded frame 0 was played; the
    // median over the server's timing reports, -1 with none yet.
    std::int64_t frame0_ns() const;
    int timing_reports() const;

  private:
    static void on_state(pa_context* c, void* self);
    static void on_stream_state(pa_stream* s, void* self);
    static void on_read(pa_stream* s, std::size_t bytes, void* self);

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    mutable std::mutex mutex_;
    std::vector<std::int16_t> left_;
    // steady ns minus the stream time, one per timing report.
    std::vector<std::int64_t> offsets_;
};

} // namespace qvtest
