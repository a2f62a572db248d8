// The sound output of a page: WebAudio, through an AudioWorklet that the
// page feeds from its main thread (web/page.js, web/quorvane-audio.js).  The
// renderer runs here, on the show's thread, whenever the page's queue runs
// low: at every turn of idle() and whenever the worklet reports what it has
// played.  The worklet tells which song frame it put out at which frame of
// the audio context, and the page turns that into the page's clock with the
// context's output timestamp, latency included: so the position the show
// reads is the one being heard.
//
// Browsers start sound only after a gesture: the page makes its audio
// context at the start click, and until then nothing is rendered.  When the
// context cannot be made or fails, the output says so (failed()) and the
// sound kit goes on with the silent device.  Chosen by the web build in
// web_output_choice.cpp.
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
    // Frames rendered and handed to the page at a time (the page asks for
    // whole chunks: each message to the worklet has a cost of its own).
    static constexpr int chunk_frames = 4096;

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
    // Tops the page's queue up, at the host's frame end.
    void keep_up() override;
    // Quanta the worklet found empty while the song played.
    int underruns() const override;

    // Tops up the queue of the output playing now (the page calls this
    // when the worklet reports a low queue).
    static void feed();

  private:
    explicit WebAudioOutput(Renderer& renderer);
    void top_up();

    Renderer& renderer_;
    std::vector<std::int16_t> buffer_;
};

} // namespace platform::sound
