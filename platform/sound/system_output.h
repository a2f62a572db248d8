// The sound output that this build has: SDL's audio in the native program,
// WebAudio in a page.  Both offer the same set-up (audio_up, audio_down,
// device_names, open) to the sound kit.
#pragma once

#ifdef __EMSCRIPTEN__
#include "platform/sound/web_audio_output.h"
namespace platform::sound {
using SystemOutput = WebAudioOutput;
}
#else
#include "platform/sound/sdl_output.h"
namespace platform::sound {
using SystemOutput = SdlOutput;
}
#endif
