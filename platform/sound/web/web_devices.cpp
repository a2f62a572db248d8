// The sound output of a page: WebAudio, the only one there is.
#include "platform/sound/web/web_devices.h"

#include "platform/sound/web/web_audio_output.h"

namespace platform::sound {

namespace {

class WebDevices : public OutputDevices {
  public:
    std::vector<OutputChoice> list() override { return {}; }
    std::unique_ptr<Output> open(Renderer& renderer, const OutputChoice* choice,
                                 std::string& why) override {
        if (choice) {
            why = "a page has no sound output to choose";
            return nullptr;
        }
        std::unique_ptr<Output> out = WebAudioOutput::open(renderer);
        if (!out) why = "this browser has no WebAudio with AudioWorklet";
        return out;
    }
    // A page has no SDL: nothing ends with the sound.
    void close() override {}
};

} // namespace

OutputDevices& web_devices() {
    static WebDevices* devices = new WebDevices;
    return *devices;
}

} // namespace platform::sound
