/*
 * Lists and opens sound outputs, preferring the audio server's sinks through PulseOutput when
 * SDL_AUDIODRIVER allows it, and otherwise SDL's devices. SDL's audio subsystem is brought up
 * lazily by list or open and taken down by close. The single NativeDevices instance is created on
 * first use and never freed.
 */
#include "platform/sound/native/native_devices.h"

#include "platform/sound/native/pulse_output.h"
#include "platform/sound/native/sdl_output.h"

namespace platform::sound {

namespace {

class NativeDevices : public OutputDevices {
  public:
    std::vector<OutputChoice> list() override;
    std::unique_ptr<Output> open(Renderer& renderer, const OutputChoice* choice,
                                 std::string& why) override;
    void close() override {
        if (sdl_up_) SdlOutput::audio_down();
        sdl_up_ = false;
    }

  private:
    // SDL's audio subsystem, started the first time an SDL output is wanted.
    bool sdl_up() {
        if (!sdl_up_) sdl_up_ = SdlOutput::audio_up();
        return sdl_up_;
    }
    bool sdl_up_ = false;
};

std::vector<OutputChoice> NativeDevices::list() {
    std::vector<OutputChoice> out;
    std::vector<PulseSink> sinks;
    std::string error;
    if (PulseOutput::wanted() && PulseOutput::list_sinks(sinks, error)) {
        for (const PulseSink& s : sinks) {
            // A server choice: its id is the sink's name, its label the description.
            OutputChoice c{true, s.name, s.description};
            // Two sinks of one description are told apart by their names.
            for (const PulseSink& other : sinks)
                if (&other != &s && other.description == s.description)
                    c.label = s.description + " (" + s.name + ")";
            out.push_back(c);
        }
        return out;
    }
    // SDL's devices are listed only when the server is not wanted or its sinks could not be read.
    if (sdl_up())
        for (const std::string& name : SdlOutput::device_names())
            out.push_back({false, name, name});
    return out;
}

std::unique_ptr<Output> NativeDevices::open(Renderer& renderer, const OutputChoice* choice,
                                            std::string& why) {
    std::string error;
    // With no choice, the server is tried first unless SDL_AUDIODRIVER names another driver, and
    // its failure falls through to SDL with the reason kept in `why`; a chosen server sink that
    // fails gives null instead of an SDL device.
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
    if (sdl_up()) out = SdlOutput::open(renderer, choice ? choice->id : "");
    if (out) return out;
    // `why` ends up holding both reasons, joined by "; " when the server was tried first.
    why += (why.empty() ? "" : "; ") + SdlOutput::last_error();
    return nullptr;
}

} // namespace

OutputDevices& native_devices() {
    // Never destroyed, as the kit that holds it.
    static NativeDevices* devices = new NativeDevices;
    return *devices;
}

} // namespace platform::sound
