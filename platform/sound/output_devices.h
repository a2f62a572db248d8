// The devices behind the sound kit in a window or a page: what a host hands
// the kit (set_output_devices) before it configures the kit for a real-time
// output.  The native build's (platform/sound/native/: an audio server
// first, PulseAudio or PipeWire speaking its protocol, where a Linux
// desktop's sound goes and the one output that says when a frame reaches the
// speaker; SDL's own drivers when no server answers) and the page's
// (platform/sound/web/: WebAudio) live beside the host that uses them, so
// that the kit itself, and every program that only renders (qvres check, the
// headless host's WAV), links neither.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/sound/output.h"

namespace platform::sound {

class Renderer;

struct OutputChoice {
    bool server = false; // a sink of the audio server, else an SDL device
    std::string id;      // the sink's or the device's name, for opening it
    std::string label;   // what the set-up dialogue shows
};

class OutputDevices {
  public:
    virtual ~OutputDevices() = default;
    // The outputs a person can choose from: the server's sinks (the default
    // first) when a server answers, SDL's devices otherwise.
    virtual std::vector<OutputChoice> list() = 0;
    // Opens `choice`, or the default output with null.  Null, with the
    // reasons in `why`, when nothing opens.
    virtual std::unique_ptr<Output> open(Renderer& renderer, const OutputChoice* choice,
                                         std::string& why) = 0;
    // Ends what listing and opening started (SDL's audio subsystem), once no
    // output they opened is left.
    virtual void close() = 0;
};

// The devices the kit plays through in SoundHostMode::windowed, kept until
// replaced; with none (null), a window's music is silent.
void set_output_devices(OutputDevices* devices);

} // namespace platform::sound
