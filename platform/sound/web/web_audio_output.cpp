#include "platform/sound/web/web_audio_output.h"

#include <emscripten.h>

#include "platform/sound/renderer.h"

// The page's side: Module.qvPage.audio (web/page.js).

EM_JS(int, qv_audio_available, (), { return Module.qvPage.audio.available() ? 1 : 0; });

// A song starts at master volume `volume` (0..64), from its first frame.
EM_JS(void, qv_audio_begin, (int volume), { Module.qvPage.audio.begin(volume); });

EM_JS(void, qv_audio_end, (), { Module.qvPage.audio.end(); });

// The master volume changes: the worklet ramps to it from the next quantum.
EM_JS(void, qv_audio_volume, (int volume), { Module.qvPage.audio.volume(volume); });

EM_JS(int, qv_audio_failed, (), { return Module.qvPage.audio.failed() ? 1 : 0; });

EM_JS(int, qv_audio_may_come_back, (), { return Module.qvPage.audio.mayComeBack() ? 1 : 0; });

EM_JS(int, qv_audio_underruns, (), { return Module.qvPage.audio.underruns(); });

// How many frames the page's queue lacks; out[0..2] get the newest report
// of what is heard: song frame out[0] is heard at out[1] ms of the page's
// clock, and the listener cannot get past frame out[2] before the next
// report (out[0] is -1 while nothing has been heard).
EM_JS(int, qv_audio_wanted, (double* out),
      { return Module.qvPage.audio.wanted(HEAPF64.subarray(out >> 3, (out >> 3) + 3)); });

EM_JS(void, qv_audio_post, (const std::int16_t* stereo, int frames),
      { Module.qvPage.audio.post(HEAP16.subarray(stereo >> 1, (stereo >> 1) + frames * 2)); });

namespace platform::sound {

namespace {
// The output whose song plays now: the page's reports feed it.
WebAudioOutput* playing = nullptr;
} // namespace

std::unique_ptr<WebAudioOutput> WebAudioOutput::open(Renderer& renderer) {
    if (!qv_audio_available()) return nullptr;
    return std::unique_ptr<WebAudioOutput>(new WebAudioOutput(renderer));
}

WebAudioOutput::WebAudioOutput(Renderer& renderer)
    : renderer_(renderer), buffer_(2 * std::size_t(chunk_frames)) {}

WebAudioOutput::~WebAudioOutput() {
    stop();
}

bool WebAudioOutput::start() {
    stop();
    // Nothing is heard yet: the song's first frame comes after the page's
    // queue has started.
    renderer_.positions().set_clock(-1, steady_ns(), -1);
    first_frame_ = renderer_.frames_rendered();
    // The worklet applies the master volume from here on, after the queue.
    renderer_.set_volume_by_device(true);
    qv_audio_begin(renderer_.gain().volume());
    playing = this;
    top_up();
    return true;
}

void WebAudioOutput::stop() {
    if (playing != this) return;
    qv_audio_end();
    playing = nullptr;
    // Nothing pulls now: the renderer's gain is the volume again.
    renderer_.set_volume_by_device(false);
}

std::int64_t WebAudioOutput::heard_frame() {
    top_up();
    return renderer_.positions().heard_frame(steady_ns());
}

bool WebAudioOutput::failed() {
    return qv_audio_failed() != 0;
}

bool WebAudioOutput::may_come_back() {
    return qv_audio_may_come_back() != 0;
}

void WebAudioOutput::keep_up() {
    top_up();
}

int WebAudioOutput::underruns() const {
    return qv_audio_underruns();
}

void WebAudioOutput::set_volume(int volume) {
    if (playing == this) qv_audio_volume(volume);
}

void WebAudioOutput::feed() {
    if (playing) playing->top_up();
}

void WebAudioOutput::top_up() {
    double heard[3] = {-1, 0, -1};
    int wanted = qv_audio_wanted(heard);
    if (heard[0] >= 0)
        renderer_.positions().set_clock(first_frame_ + std::int64_t(heard[0]),
                                        std::int64_t(heard[1] * 1e6),
                                        first_frame_ + std::int64_t(heard[2]));
    while (wanted > 0) {
        const int n = wanted < chunk_frames ? wanted : chunk_frames;
        renderer_.render(buffer_.data(), std::size_t(n));
        qv_audio_post(buffer_.data(), n);
        wanted -= n;
    }
}

} // namespace platform::sound

// The page calls this when the worklet reports, so that the queue stays full
// even when the page's timers, and so the turns of idle(), slow down (a
// hidden tab).
extern "C" EMSCRIPTEN_KEEPALIVE void qv_audio_feed() {
    platform::sound::WebAudioOutput::feed();
}
