// The sound output of a page: WebAudio, through an AudioWorklet that the
// page feeds from its main thread (web/page.js, web/quorvane-audio.js).  The
// renderer runs here, on the show's thread, whenever the page's queue runs
// low: at every turn of idle() and whenever the worklet reports what it has
// played.  The worklet tells which song frame it put out at which frame of
// the audio context, and the page turns that into the page's clock with the
// context's output timestamp, latency included: so the position the show
// reads is the one being heard.
//
// The queue is kept half a second ahead, so the master volume is not
// rendered into it (a change would be heard after the queue): while a song
// plays the renderer runs at full volume and the worklet applies the volume
// to what it puts out, with the renderer's own ramp, so a change goes out
// from its next audio quantum (heard after the context's own latency).
//
// Browsers start sound only after a gesture: the page makes its audio
// context at the start click, and until then nothing is rendered.  When the
// context cannot be made or fails, the output says so (failed()) and the
// sound kit goes on with the silent device; when it was only suspended, the
// kit starts this output again once it runs, from where the song is.
// Chosen by the web build in web_devices.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sound/output.h"

namespace platform::sound {

class Renderer;

class WebAudioOutput : public Output {
  public:
    // The most frames rendered and handed to the page in one message (the
    // page asks for whole chunks of its own size, up to this: each message
    // to the worklet costs about the same, whatever its size).
    static constexpr int chunk_frames = 8192;

    // The page's sound output.  Null where the page has no WebAudio with
    // AudioWorklet.
    static std::unique_ptr<WebAudioOutput> open(Renderer& renderer);
    ~WebAudioOutput() override;
    WebAudioOutput(const WebAudioOutput&) = delete;
    WebAudioOutput& operator=(const WebAudioOutput&) = delete;

    bool start() override;
    void stop() override;
    std::int64_t heard_frame() override;
    bool failed() override;
    // A context the browser suspended (a phone's screen locked) comes back
    // when it resumes; one that closed, or a broken worklet, does not.
    bool may_come_back() override;
    // Tops the page's queue up, at the host's frame end.
    void keep_up() override;
    // Quanta the worklet found empty while the song played.
    int underruns() const override;
    // Hands the master volume to the worklet.
    void set_volume(int volume) override;

    // Tops up the queue of the output playing now (the page calls this
    // when the worklet reports a low queue).
    static void feed();

  private:
    explicit WebAudioOutput(Renderer& renderer);
    void top_up();

    Renderer& renderer_;
    std::vector<std::int16_t> buffer_;
    // The renderer's frame at start(): the page counts the song's frames
    // from there (not 0 when the output comes back in the middle of a song).
    std::int64_t first_frame_ = 0;
};

} // namespace platform::sound
