#include "platform/sound/output_choice.h"

#include "platform/sound/native/pulse_output.h"
#include "platform/sound/native/sdl_output.h"

namespace platform::sound {

bool SdlAudio::up() {
    if (!up_) up_ = SdlOutput::audio_up();
    return up_;
}

void SdlAudio::down() {
    if (up_) SdlOutput::audio_down();
    up_ = false;
}

std::vector<OutputChoice> list_outputs(SdlAudio& sdl) {
    std::vector<OutputChoice> out;
    std::vector<PulseSink> sinks;
    std::string error;
    if (PulseOutput::wanted() && PulseOutput::list_sinks(sinks, error)) {
        for (const PulseSink& s : sinks) {
            OutputChoice c{true, s.name, s.description};
            // Two sinks of one description are told apart by their names.
            for (const PulseSink& other : sinks)
                if (&other != &s && other.description == s.description)
                    c.label = s.description + " (" + s.name + ")";
            out.push_back(c);
        }
        return out;
    }
    if (sdl.up())
        for (const std::string& name : SdlOutput::device_names())
            out.push_back({false, name, name});
    return out;
}

std::unique_ptr<Output> open_output(Renderer& renderer, const OutputChoice* choice, SdlAudio& sdl,
                                    std::string& why) {
    std::string error;
    if (!choice || choice->server) {
        if (!choice && !PulseOutput::wanted()) {
            // SDL_AUDIODRIVER has chosen for SDL.
        } else if (auto out = PulseOutput::open(renderer, choice ? choice->id : "", error)) {
            return out;
        } else {
            why = "audio server: " + error;
            if (choice) return nullptr;
        }
    }
    std::unique_ptr<SdlOutput> out;
    if (sdl.up()) out = SdlOutput::open(renderer, choice ? choice->id : "");
    if (out) return out;
    why += (why.empty() ? "" : "; ") + SdlOutput::last_error();
    return nullptr;
}

} // namespace platform::sound
