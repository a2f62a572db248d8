// The sound output of a page: WebAudio, the only one there is.  The native
// build's output_choice.cpp (an audio server, SDL's devices) offers the same
// to the sound kit; each build compiles one of the two.
#include "platform/sound/output_choice.h"

#include "platform/sound/web/web_audio_output.h"

namespace platform::sound {

// A page has no SDL: its sound is always there to start, and nothing ends
// with it.
bool SdlAudio::up() {
    up_ = true;
    return up_;
}

void SdlAudio::down() {
    up_ = false;
}

std::vector<OutputChoice> list_outputs(SdlAudio&) {
    return {};
}

std::unique_ptr<Output> open_output(Renderer& renderer, const OutputChoice* choice, SdlAudio&,
                                    std::string& why) {
    if (choice) {
        why = "a page has no sound output to choose";
        return nullptr;
    }
    std::unique_ptr<Output> out = WebAudioOutput::open(renderer);
    if (!out) why = "this browser has no WebAudio with AudioWorklet";
    return out;
}

} // namespace platform::sound
