#include "platform/sound/native/sdl_output.h"

#include <SDL.h>
#include <dlfcn.h>

#include "platform/sound/renderer.h"

namespace platform::sound {

SdlOutput::SdlOutput(Renderer& renderer, std::uint32_t device, int latency_frames)
    : renderer_(renderer), device_(device), latency_frames_(latency_frames),
      clock_(Renderer::sample_rate) {}

std::unique_ptr<SdlOutput> SdlOutput::open(Renderer& renderer, const std::string& device) {
    std::unique_ptr<SdlOutput> out(new SdlOutput(renderer, 0, buffer_frames));
    SDL_AudioSpec want{};
    want.freq = Renderer::sample_rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = buffer_frames;
    want.callback = &SdlOutput::callback;
    want.userdata = out.get();
    SDL_AudioSpec have{};
    // No format changes allowed: SDL converts for the hardware if it must,
    // and the callback's buffers keep our size.
    SDL_AudioDeviceID id =
        SDL_OpenAudioDevice(device.empty() ? nullptr : device.c_str(), 0, &want, &have, 0);
    if (id == 0) return nullptr;
    out->device_ = id;
    // One buffer is queued ahead of the one the callback fills.
    out->latency_frames_ = have.samples ? int(have.samples) : buffer_frames;
    return out;
}

SdlOutput::~SdlOutput() {
    if (device_) SDL_CloseAudioDevice(device_);
}

bool SdlOutput::start() {
    clock_.reset();
    SDL_PauseAudioDevice(device_, 0);
    playing_ = true;
    return true;
}

void SdlOutput::stop() {
    SDL_PauseAudioDevice(device_, 1);
    // Taking the device lock waits for a callback under way to finish.
    SDL_LockAudioDevice(device_);
    SDL_UnlockAudioDevice(device_);
    playing_ = false;
}

std::int64_t SdlOutput::heard_frame() {
    return renderer_.positions().heard_frame(steady_ns());
}

bool SdlOutput::failed() {
    // A device unplugged or lost stops on its own; a paused one is not lost.
    return playing_ && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED;
}

void SdlOutput::callback(void* user, std::uint8_t* stream, int bytes) {
    auto* self = static_cast<SdlOutput*>(user);
    pull(self->renderer_, self->clock_, reinterpret_cast<std::int16_t*>(stream),
         std::size_t(bytes / 4), self->latency_frames_, steady_ns());
}

void SdlOutput::pull(Renderer& renderer, DeviceClock& clock, std::int16_t* stereo,
                     std::size_t frames, int latency_frames, std::int64_t now_ns) {
    std::int64_t first = renderer.frames_rendered();
    // The frames handed over before this buffer are still queued ahead of
    // the listener: `first - latency` is leaving the speaker now, and until
    // the next call the listener moves on through what is queued.
    renderer.positions().set_clock(first - latency_frames,
                                   clock.stamp(now_ns, std::int64_t(frames)),
                                   first + std::int64_t(frames) - latency_frames);
    renderer.render(stereo, frames);
}

namespace {

// alsa-lib writes its own errors to standard error, a line each ("ALSA lib
// confmisc.c:855:(parse_card) cannot find card '0'", nine of them on a
// machine without a sound card) while SDL looks for a device; the kit says
// in one line of its own what came of it.  SDL loads alsa-lib itself, when
// it is there: the handler is set on the same library, loaded here first,
// and kept loaded (the handler lives in its state).
void drop_alsa_message(const char*, int, const char*, int, const char*, ...) {}

void quiet_alsa() {
    static bool done = false;
    if (done) return;
    done = true;
    void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return; // no ALSA, nothing to quiet
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (void* set = ::dlsym(alsa, "snd_lib_error_set_handler"))
        reinterpret_cast<SetHandler>(set)(&drop_alsa_message);
}

} // namespace

bool SdlOutput::audio_up() {
    quiet_alsa();
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

void SdlOutput::audio_down() {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::string SdlOutput::last_error() {
    return std::string("SDL: ") + SDL_GetError();
}

std::vector<std::string> SdlOutput::device_names() {
    std::vector<std::string> names;
    int n = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < n; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 0);
        if (name) names.emplace_back(name);
    }
    return names;
}

} // namespace platform::sound
