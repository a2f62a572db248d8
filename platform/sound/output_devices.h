// Which sound output plays the music in a window.  An audio server first
// (PulseAudio, or PipeWire speaking its protocol: where a Linux desktop's
// sound goes, and the one output that says when a frame reaches the
// speaker); SDL's own drivers (ALSA and the rest) when no server answers.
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

// SDL's audio subsystem, started the first time an SDL output is wanted and
// ended by the kit's close.
class SdlAudio {
  public:
    bool up();
    void down();

  private:
    bool up_ = false;
};

// The outputs a person can choose from: the server's sinks (the default
// first) when a server answers, SDL's devices otherwise.
std::vector<OutputChoice> list_outputs(SdlAudio& sdl);

// Opens `choice`, or the default output with null.  Null, with the reasons
// in `why`, when nothing opens.
std::unique_ptr<Output> open_output(Renderer& renderer, const OutputChoice* choice, SdlAudio& sdl,
                                    std::string& why);

} // namespace platform::sound
