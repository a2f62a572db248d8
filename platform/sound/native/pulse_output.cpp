#include "platform/sound/native/pulse_output.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/sound/renderer.h"

namespace platform::sound {

namespace {

constexpr pa_sample_spec spec{PA_SAMPLE_S16LE, Renderer::sample_rate, 2};
constexpr std::uint32_t bytes_per_frame = 4;

// The song points published for what is queued are still there when it
// is heard (twice over: the sink's own latency comes on top).
static_assert(PositionPublisher::capacity * Renderer::sub_chunk_frames >=
              2 * std::size_t(PulseOutput::latency_ms) * Renderer::sample_rate / 1000);

std::uint32_t ms_to_bytes(int ms) {
    return std::uint32_t(Renderer::sample_rate / 1000 * ms) * bytes_per_frame;
}

class Locked {
  public:
    explicit Locked(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~Locked() { pa_threaded_mainloop_unlock(loop_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

  private:
    pa_threaded_mainloop* loop_;
};

// Waits, with the main loop locked, until `done` holds or the server has
// been silent for the connection timeout.
template <class Done> bool wait_for(pa_threaded_mainloop* loop, pa_context* context, Done done) {
    struct Alarm {
        pa_threaded_mainloop* loop;
        bool rang = false;
    } alarm{loop};
    pa_time_event* timer = pa_context_rttime_new(
        context, pa_rtclock_now() + pa_usec_t(PulseOutput::connect_timeout_ms) * PA_USEC_PER_MSEC,
        [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* user) {
            auto* a = static_cast<Alarm*>(user);
            a->rang = true;
            pa_threaded_mainloop_signal(a->loop, 0);
        },
        &alarm);
    bool ok = true;
    while (!done()) {
        if (alarm.rang) {
            ok = false;
            break;
        }
        pa_threaded_mainloop_wait(loop);
    }
    if (timer) pa_threaded_mainloop_get_api(loop)->time_free(timer);
    return ok;
}

} // namespace

// A connection to the server with a main loop thread of its own.
struct PulseOutput::Link {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    std::atomic<bool>* lost = nullptr; // set when the server goes away

    Link() = default;
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;
    ~Link() { close(); }

    static void on_state(pa_context* c, void* user) {
        auto* self = static_cast<Link*>(user);
        const pa_context_state_t state = pa_context_get_state(c);
        if ((state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) && self->lost)
            self->lost->store(true);
        pa_threaded_mainloop_signal(self->loop, 0);
    }

    bool open(std::string& error) {
        loop = pa_threaded_mainloop_new();
        if (!loop) {
            error = "out of memory";
            return false;
        }
        pa_threaded_mainloop_set_name(loop, "qv-sound");
        Locked lock(loop);
        pa_proplist* props = pa_proplist_new();
        pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "quorvane");
        pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "quorvane");
        context =
            pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop), "quorvane", props);
        pa_proplist_free(props);
        if (!context) {
            error = "out of memory";
            return false;
        }
        pa_context_set_state_callback(context, &Link::on_state, this);
        // Never start a server: a show is no reason to.
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
            pa_threaded_mainloop_start(loop) < 0) {
            error = pa_strerror(pa_context_errno(context));
            return false;
        }
        const bool answered = wait_for(loop, context, [this] {
            return !PA_CONTEXT_IS_GOOD(pa_context_get_state(context)) ||
                   pa_context_get_state(context) == PA_CONTEXT_READY;
        });
        if (pa_context_get_state(context) == PA_CONTEXT_READY) return true;
        error = answered ? pa_strerror(pa_context_errno(context)) : "the server does not answer";
        return false;
    }

    void close() {
        if (!loop) return;
        {
            Locked lock(loop);
            if (context) {
                pa_context_set_state_callback(context, nullptr, nullptr);
                pa_context_disconnect(context);
                pa_context_unref(context);
                context = nullptr;
            }
        }
        pa_threaded_mainloop_stop(loop);
        pa_threaded_mainloop_free(loop);
        loop = nullptr;
    }

    // The sinks, with the main loop locked; the default one first.
    bool sinks(std::vector<PulseSink>& out, std::string& error) {
        struct Query {
            pa_threaded_mainloop* loop;
            std::vector<PulseSink>* out;
            std::string default_sink;
            bool done = false;
        } q{loop, &out, {}};
        pa_operation* op = pa_context_get_server_info(
            context,
            [](pa_context*, const pa_server_info* info, void* user) {
                auto* q = static_cast<Query*>(user);
                if (info && info->default_sink_name) q->default_sink = info->default_sink_name;
                q->done = true;
                pa_threaded_mainloop_signal(q->loop, 0);
            },
            &q);
        bool ok = op && wait_for(loop, context, [&] { return q.done; });
        if (op) pa_operation_unref(op);
        q.done = false;
        op = ok ? pa_context_get_sink_info_list(
                      context,
                      [](pa_context*, const pa_sink_info* info, int eol, void* user) {
                          auto* q = static_cast<Query*>(user);
                          if (eol || !info) {
                              q->done = true;
                              pa_threaded_mainloop_signal(q->loop, 0);
                              return;
                          }
                          PulseSink s{info->name ? info->name : "",
                                      info->description ? info->description : ""};
                          if (s.description.empty()) s.description = s.name;
                          if (s.name == q->default_sink)
                              q->out->insert(q->out->begin(), s);
                          else
                              q->out->push_back(s);
                      },
                      &q)
                : nullptr;
        ok = op && wait_for(loop, context, [&] { return q.done; });
        if (op) pa_operation_unref(op);
        if (!ok) error = "the server does not answer";
        return ok;
    }
};

bool PulseOutput::wanted() {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    return !driver || !*driver || std::strcmp(driver, "pulseaudio") == 0 ||
           std::strcmp(driver, "pulse") == 0;
}

PulseOutput::PulseOutput(Renderer& renderer) : renderer_(renderer), link_(new Link) {
    link_->lost = &lost_;
}

PulseOutput::~PulseOutput() {
    stop();
}

std::unique_ptr<PulseOutput> PulseOutput::open(Renderer& renderer, const std::string& sink,
                                               std::string& error) {
    std::unique_ptr<PulseOutput> out(new PulseOutput(renderer));
    if (!out->link_->open(error)) return nullptr;
    out->sink_ = sink;
    if (!sink.empty()) {
        std::vector<PulseSink> sinks;
        Locked lock(out->link_->loop);
        if (!out->link_->sinks(sinks, error)) return nullptr;
        if (std::none_of(sinks.begin(), sinks.end(),
                         [&](const PulseSink& s) { return s.name == sink; })) {
            error = "no sink named " + sink;
            return nullptr;
        }
    }
    return out;
}

bool PulseOutput::list_sinks(std::vector<PulseSink>& sinks, std::string& error) {
    Link c;
    if (!c.open(error)) return false;
    Locked lock(c.loop);
    return c.sinks(sinks, error);
}

void PulseOutput::on_stream_state(pa_stream* s, void* user) {
    auto* self = static_cast<PulseOutput*>(user);
    if (pa_stream_get_state(s) == PA_STREAM_FAILED) self->lost_.store(true);
    pa_threaded_mainloop_signal(self->link_->loop, 0);
}

void PulseOutput::on_write(pa_stream*, std::size_t bytes, void* user) {
    static_cast<PulseOutput*>(user)->fill(bytes);
}

void PulseOutput::on_timing(pa_stream*, void* user) {
    static_cast<PulseOutput*>(user)->take_report();
}

void PulseOutput::on_started(pa_stream*, void* user) {
    static_cast<PulseOutput*>(user)->ask_for_report();
}

void PulseOutput::on_underflow(pa_stream*, void* user) {
    auto* self = static_cast<PulseOutput*>(user);
    self->underruns_.fetch_add(1, std::memory_order_relaxed);
    self->ask_for_report();
}

bool PulseOutput::start() {
    stop();
    Link& l = *link_;
    if (lost_.load()) return false;
    Locked lock(l.loop);
    written_ = 0;
    report_ns_ = -1;
    // The server applies the master volume from here on.
    renderer_.set_volume_by_device(true);
    volume_ = renderer_.gain().volume();
    base_known_ = false;
    volume_changed_ = false;
    pa_cvolume initial;
    if (volume_ < GainRamp::full_volume) {
        // A song started below full volume: from the first frame on, as a
        // share of full volume (the listener's own is not known yet).
        pa_cvolume_reset(&base_, spec.channels);
        pa_cvolume_set(&initial, spec.channels,
                       pa_sw_volume_from_linear(double(volume_) / GainRamp::full_volume));
        base_known_ = true;
        volume_changed_ = true;
    }
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "music");
    pa_channel_map map;
    pa_channel_map_init_stereo(&map);
    stream_ = pa_stream_new_with_proplist(l.context, "music", &spec, &map, props);
    pa_proplist_free(props);
    if (!stream_) return false;
    pa_stream_set_state_callback(stream_, &PulseOutput::on_stream_state, this);
    pa_stream_set_write_callback(stream_, &PulseOutput::on_write, this);
    pa_stream_set_latency_update_callback(stream_, &PulseOutput::on_timing, this);
    pa_stream_set_started_callback(stream_, &PulseOutput::on_started, this);
    pa_stream_set_underflow_callback(stream_, &PulseOutput::on_underflow, this);
    pa_buffer_attr attr;
    attr.maxlength = std::uint32_t(-1);
    attr.tlength = ms_to_bytes(latency_ms);
    attr.prebuf = std::uint32_t(-1);
    attr.minreq = ms_to_bytes(request_ms);
    attr.fragsize = std::uint32_t(-1);
    // The latency asked for is the whole way to the speaker; the server
    // sends timing reports on its own, more often at first.
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_playback(stream_, sink_.empty() ? nullptr : sink_.c_str(), &attr, flags,
                                   volume_changed_ ? &initial : nullptr, nullptr) < 0) {
        close_stream();
        return false;
    }
    wait_for(l.loop, l.context,
             [this] { return pa_stream_get_state(stream_) != PA_STREAM_CREATING; });
    if (pa_stream_get_state(stream_) != PA_STREAM_READY) {
        close_stream();
        return false;
    }
    return true;
}

void PulseOutput::close_stream() {
    if (base_query_) {
        pa_operation_cancel(base_query_);
        pa_operation_unref(base_query_);
        base_query_ = nullptr;
    }
    if (!stream_) return;
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_set_latency_update_callback(stream_, nullptr, nullptr);
    pa_stream_set_started_callback(stream_, nullptr, nullptr);
    pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
    if (pa_stream_get_state(stream_) == PA_STREAM_READY) pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
    // Nothing pulls now: the renderer's gain is the volume again.
    renderer_.set_volume_by_device(false);
}

void PulseOutput::stop() {
    if (!link_->loop) return;
    Locked lock(link_->loop);
    put_back_volume();
    close_stream();
}

bool PulseOutput::failed() {
    return lost_.load();
}

std::int64_t PulseOutput::heard_frame() {
    return renderer_.positions().heard_frame(steady_ns());
}

// The main loop's thread, with the loop locked.
void PulseOutput::fill(std::size_t bytes) {
    while (bytes >= bytes_per_frame) {
        void* data = nullptr;
        std::size_t n = bytes;
        if (pa_stream_begin_write(stream_, &data, &n) < 0 || !data) break;
        const std::size_t frames = std::min(n, bytes) / bytes_per_frame;
        if (frames == 0) {
            pa_stream_cancel_write(stream_);
            break;
        }
        renderer_.render(static_cast<std::int16_t*>(data), frames);
        if (pa_stream_write(stream_, data, frames * bytes_per_frame, nullptr, 0, PA_SEEK_RELATIVE) <
            0)
            break;
        written_ += std::int64_t(frames);
        bytes -= frames * bytes_per_frame;
    }
    publish_clock();
}

// The main loop's thread, with the loop locked: a timing report came.
void PulseOutput::take_report() {
    const pa_timing_info* t = stream_ ? pa_stream_get_timing_info(stream_) : nullptr;
    if (!t || t->read_index_corrupt) return;
    // The server took the report at its timestamp; the sink had taken
    // read_index bytes then, and plays the last of them sink_usec later.
    const std::int64_t age_us = std::max<std::int64_t>(pa_timeval_age(&t->timestamp), 0);
    report_ns_ = steady_ns() - age_us * 1000;
    const std::int64_t taken = t->read_index / bytes_per_frame;
    const std::int64_t queued = std::int64_t(t->sink_usec) * Renderer::sample_rate / 1'000'000;
    report_frame_ = std::max<std::int64_t>(taken - queued, -1);
    report_playing_ = t->playing != 0;
    publish_clock();
}

// The main loop's thread, with the loop locked.
void PulseOutput::publish_clock() {
    const std::int64_t last = written_ - 1;
    if (report_ns_ < 0) {
        // No report yet: nothing heard, and no moving on.
        renderer_.positions().set_clock(-1, steady_ns(), -1);
        return;
    }
    const std::int64_t heard = std::min(report_frame_, last);
    // A stream that is not playing (not started, or run dry) stays put.
    renderer_.positions().set_clock(heard, report_ns_, report_playing_ ? last : heard);
}

void PulseOutput::set_volume(int volume) {
    if (!link_->loop) return;
    Locked lock(link_->loop);
    volume_ = volume;
    apply_volume();
}

// With the main loop locked: the stream's volume in the server becomes
// volume_ / 64 of the listener's own.
void PulseOutput::apply_volume() {
    if (!stream_ || pa_stream_get_state(stream_) != PA_STREAM_READY) return;
    if (volume_ == GainRamp::full_volume && !volume_changed_) return;
    if (!base_known_) {
        // Applied when the answer comes.
        if (!base_query_)
            base_query_ = pa_context_get_sink_input_info(
                link_->context, pa_stream_get_index(stream_), &PulseOutput::on_base_volume, this);
        return;
    }
    pa_cvolume v = base_;
    if (volume_ < GainRamp::full_volume)
        pa_sw_cvolume_multiply_scalar(
            &v, &base_, pa_sw_volume_from_linear(double(volume_) / GainRamp::full_volume));
    if (pa_operation* op = pa_context_set_sink_input_volume(
            link_->context, pa_stream_get_index(stream_), &v, nullptr, nullptr))
        pa_operation_unref(op);
    volume_changed_ = volume_ < GainRamp::full_volume;
    // Back to the listener's own: read it again before the next change, in
    // case they change it meanwhile.
    if (!volume_changed_) base_known_ = false;
}

// The main loop's thread: the listener's own volume for the stream.
void PulseOutput::on_base_volume(pa_context*, const pa_sink_input_info* info, int eol, void* user) {
    auto* self = static_cast<PulseOutput*>(user);
    if (!eol) {
        if (info) {
            self->base_ = info->volume;
            self->base_known_ = true;
        }
        return;
    }
    if (self->base_query_) {
        pa_operation_unref(self->base_query_);
        self->base_query_ = nullptr;
    }
    if (!self->base_known_) {
        // No answer: a share of full volume.
        pa_cvolume_reset(&self->base_, spec.channels);
        self->base_known_ = true;
    }
    self->apply_volume();
}

// With the main loop locked, before the stream ends: the listener's own
// volume goes back to the server (which may keep it for the next stream),
// the stream silenced first so that what the sink still holds of it is not
// heard louder.  Waits for the server to have it: the connection may close
// next.
void PulseOutput::put_back_volume() {
    if (!stream_ || !volume_changed_ || pa_stream_get_state(stream_) != PA_STREAM_READY) return;
    volume_changed_ = false;
    if (pa_operation* op = pa_stream_cork(stream_, 1, nullptr, nullptr)) pa_operation_unref(op);
    pa_operation* op = pa_context_set_sink_input_volume(
        link_->context, pa_stream_get_index(stream_), &base_,
        [](pa_context*, int, void* loop) {
            pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
        },
        link_->loop);
    if (!op) return;
    wait_for(link_->loop, link_->context,
             [op] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; });
    pa_operation_unref(op);
}

// Playing began or stopped: ask at once instead of at the next report.
void PulseOutput::ask_for_report() {
    if (pa_operation* op = pa_stream_update_timing_info(stream_, nullptr, nullptr))
        pa_operation_unref(op);
}

} // namespace platform::sound
