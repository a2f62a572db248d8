// The sound output through a PulseAudio server (or PipeWire speaking its
// protocol), which is where the music goes on a Linux desktop.
//
// What is heard comes from the server itself: each timing report says how
// much of the stream the sink has taken (read_index) and how long the sink
// takes to play what it holds (sink_usec), at the instant of its timestamp.
// The frame leaving the speaker then is the one taken minus that latency.
// The output publishes (that frame, that instant); the show's thread moves
// on from there in real time, never past what was handed over, and a
// stream that is not playing stays put.
//
// The server asks for data in large pieces (`request_ms`) and keeps
// `latency_ms` queued in all, so the output thread wakes up seldom; since
// the heard frame comes from the server, a long queue costs no accuracy.
// Nor does it delay the master volume: that is the stream's own volume in
// the server, which the sink applies as it mixes and mixes again what it
// had mixed ahead when the volume changes, so a change is heard at once
// instead of after the queue.  So the sizes are chosen on cost: the
// thread's CPU while the show idles falls with the request's size towards
// the rendering's own (0.22 %): 40 / 10 ms 0.98 %, 200 / 50 ms 0.52 %,
// 400 / 100 ms 0.42-0.56 %, 1000 / 250 ms 0.41-0.43 % (4 wake-ups a second).
// (Measured with PulseAudio's null sink, where a change is heard 1-5 ms
// after the call; a sink that could not mix again what it had mixed ahead
// would be heard later by as much as it holds.)
#pragma once

#include <pulse/volume.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sound/gain_ramp.h"
#include "platform/sound/output.h"

struct pa_stream;
struct pa_operation;
struct pa_context;
struct pa_sink_input_info;

namespace platform::sound {

class Renderer;

struct PulseSink {
    std::string name;        // the server's name, for connecting
    std::string description; // what a person reads
};

class PulseOutput : public Output {
  public:
    static constexpr int latency_ms = 1000;
    static constexpr int request_ms = 250;
    // No answer from the server within this long is no server.
    static constexpr int connect_timeout_ms = 3000;

    // Connects to the server (PULSE_SERVER, or the user's own; never starts
    // one) for playing on `sink` (the server's default with an empty name).
    // Null, with `error`, when there is no server or no such sink.
    static std::unique_ptr<PulseOutput> open(Renderer& renderer, const std::string& sink,
                                             std::string& error);
    // The server's sinks, the default first; false, with `error`, with no
    // server.
    static bool list_sinks(std::vector<PulseSink>& sinks, std::string& error);
    // Whether this output should be tried at all: SDL_AUDIODRIVER naming
    // another driver keeps the choice with SDL.
    static bool wanted();

    ~PulseOutput() override;

    bool start() override;
    void stop() override;
    std::int64_t heard_frame() override;
    bool failed() override;
    int underruns() const override { return underruns_.load(std::memory_order_relaxed); }
    void set_volume(int volume) override;

  private:
    struct Link;

    explicit PulseOutput(Renderer& renderer);
    void close_stream();
    void fill(std::size_t bytes);
    void take_report();
    void publish_clock();
    void ask_for_report();
    void apply_volume();
    void put_back_volume();

    static void on_stream_state(pa_stream* s, void* self);
    static void on_write(pa_stream* s, std::size_t bytes, void* self);
    static void on_timing(pa_stream* s, void* self);
    static void on_started(pa_stream* s, void* self);
    static void on_underflow(pa_stream* s, void* self);
    static void on_base_volume(pa_context* c, const pa_sink_input_info* info, int eol, void* self);

    Renderer& renderer_;
    std::string sink_;
    std::atomic<bool> lost_{false};
    std::unique_ptr<Link> link_;
    pa_stream* stream_ = nullptr;
    std::int64_t written_ = 0; // frames handed to the server
    // The last timing report: the frame the sink played at that instant.
    std::int64_t report_ns_ = -1;
    std::int64_t report_frame_ = -1;
    bool report_playing_ = false;
    std::atomic<int> underruns_{0};

    // The master volume is a share of the listener's own volume for the
    // stream (`base_`, read from the server before the first change), and
    // that is put back when the show's volume is full again or the stream
    // ends: a server may keep a stream's last volume for the next stream of
    // its kind (PulseAudio's stream-restore, by role or application).
    int volume_ = GainRamp::full_volume;
    pa_cvolume base_{};
    bool base_known_ = false;
    bool volume_changed_ = false; // the stream's volume is not base_
    pa_operation* base_query_ = nullptr;
};

} // namespace platform::sound
