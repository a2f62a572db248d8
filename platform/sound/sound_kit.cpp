// The sound kit's operations over the devices and the renderer.  All of it
// runs on the show's thread; the devices' own threads touch only the
// renderer, which hands positions back through the lock-free publisher.
#include "platform/sound/sound_kit.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/machine/process.h"
#include "platform/sound/headless_output.h"
#include "platform/sound/output_devices.h"
#include "platform/sound/renderer.h"
#include "platform/sound/setup_dialogue.h"
#include "platform/sound/silent_output.h"
#include "platform/sound/sound_module.h"

namespace platform {

namespace {

using sound::HeadlessOutput;
using sound::Output;
using sound::OutputChoice;
using sound::Renderer;
using sound::SilentOutput;

enum class Choice { none, default_output, named_output, silent };

struct Kit {
    SoundHostMode mode = SoundHostMode::headless;
    Renderer renderer;
    sound::HeadlessStream headless{renderer};
    Choice choice = Choice::none;
    OutputChoice named;               // with Choice::named_output
    std::unique_ptr<Output> detected; // the default output detection opened
    bool initialised = false;
    sound::OutputDevices* devices = nullptr; // a host's, for a window's music
    bool close_registered = false;
    bool finish_registered = false;
    std::unique_ptr<Output> output;
    std::string output_name;
    // An output that failed but may come back, and its name, while the
    // silent device plays in its place.
    std::unique_ptr<Output> resting;
    std::string resting_name;
    std::vector<std::unique_ptr<SoundModule>> modules;
    SoundModule* playing = nullptr;
    SoundPlayHandle handle = 0;
    SoundPlayHandle next_handle = 1;
    std::int64_t last_heard = -1;
};

// Never destroyed: the kit must outlive every exit path, and the run-time's
// destruction of statics must not race a device thread.
Kit& kit() {
    static Kit* k = new Kit;
    return *k;
}

const char* const messages[] = {
    "no error",
    "the sound kit is not initialised",
    "the sound kit is already initialised",
    "invalid argument to the sound kit",
    "the module file does not exist",
    "the module file cannot be read",
    "the module file is empty",
    "the module file is too large",
    "the module file is not a Scream Tracker 3 module",
    "the module file is damaged",
    "out of memory for the module",
    "invalid module handle",
    "invalid play handle",
    "a module is already playing",
    "the module is not playing",
    "master volume outside 0 to 64",
    "the audio system cannot be started",
    "the sound output cannot be opened",
    "the sound device's thread cannot run",
    "sound set-up cancelled",
};
static_assert(sizeof messages / sizeof *messages == sound_err_last_);

bool known(SoundModule* module) {
    for (const auto& m : kit().modules)
        if (m.get() == module) return true;
    return false;
}

// Said once, when an output that played is closed.
void report_underruns(const Output& output) {
    if (int n = output.underruns())
        std::fprintf(stderr,
                     "sound: the sound output ran out of music %d time%s (the machine "
                     "was too busy)\n",
                     n, n == 1 ? "" : "s");
}

// No output to play on: the silent device, and one line to say why.
std::unique_ptr<Output> silent_instead(const std::string& why) {
    std::fprintf(stderr, "sound: no sound output (%s); the music goes on silently\n", why.c_str());
    kit().output_name = "silent";
    return std::make_unique<SilentOutput>(kit().renderer);
}

// The host's device: `choice`, or the default output with null.
std::unique_ptr<Output> open_device(const OutputChoice* choice, std::string& why) {
    Kit& k = kit();
    if (k.devices) return k.devices->open(k.renderer, choice, why);
    why = "this host has no sound devices";
    return nullptr;
}

// The sound output can vanish during the show (a device unplugged, a sound
// server gone): the song goes on from what was heard last, silently.  An
// output that may come back (a page's suspended audio context) is kept, and
// once it no longer fails the song goes on there from what the silent
// device has played.
void check_output() {
    Kit& k = kit();
    if (!k.output || !k.playing) return;
    std::int64_t heard = 0;
    if (k.resting) {
        if (k.resting->failed()) return;
        heard = std::max(k.output->heard_frame(), k.last_heard);
        k.output->stop();
        k.output = std::move(k.resting);
        k.output_name = k.resting_name;
        if (!k.output->start()) {
            k.output = std::make_unique<SilentOutput>(k.renderer, heard);
            k.output->start();
            k.output_name = "silent";
            return;
        }
        std::fputs("sound: the sound output is back\n", stderr);
        return;
    }
    if (!k.output->failed()) return;
    heard = std::max(k.output->heard_frame(), k.last_heard);
    report_underruns(*k.output);
    if (k.output->may_come_back()) {
        k.output->stop();
        k.resting = std::move(k.output);
        k.resting_name = k.output_name;
    }
    k.output = std::make_unique<SilentOutput>(k.renderer, heard);
    k.output->start();
    k.output_name = "silent";
    std::fputs(
        k.resting ? "sound: the sound output stopped; the music goes on silently until it is back\n"
                  : "sound: the sound output failed; the music goes on silently\n",
        stderr);
}

// program_exit and run_exit_work run each registered piece once.
void close_at_exit() {
    kit().close_registered = false;
    if (!kit().initialised) return;
    int code = sound_close();
    if (code)
        std::fprintf(stderr, "FATAL MIDAS uninitialization failure: %s\n", sound_error_text(code));
}

// A WAV file that could not be written makes the run a failure, whatever the
// show's own status: a caller must not take a truncated file for the music.
void finish_at_exit() {
    kit().finish_registered = false;
    if (kit().headless.finish()) return;
    std::fputs("sound: writing the audio file failed\n", stderr);
    program_exit(1);
}

void stop_playing() {
    Kit& k = kit();
    if (!k.playing) return;
    k.output->stop();
    k.renderer.attach(nullptr);
    k.playing = nullptr;
    k.handle = 0;
}

} // namespace

const char* sound_error_text(int code) {
    if (code < 0 || code >= sound_err_last_) return "unknown sound kit error";
    return messages[code];
}

bool sound_initialised() {
    return kit().initialised;
}

const char* sound_device_name() {
    return kit().initialised ? kit().output_name.c_str() : "none";
}

int sound_sample_rate() {
    return Renderer::sample_rate;
}

int sound_set_defaults() {
    Kit& k = kit();
    if (k.initialised) return sound_err_already_initialised;
    k.choice = Choice::none;
    k.detected.reset();
    k.renderer.gain().set_volume(sound::GainRamp::full_volume);
    return sound_ok;
}

int sound_detect() {
    Kit& k = kit();
    if (k.initialised) sound_error_exit(sound_err_already_initialised);
    switch (k.mode) {
    case SoundHostMode::headless:
        k.choice = Choice::default_output;
        break;
    case SoundHostMode::silent:
        k.choice = Choice::silent;
        break;
    case SoundHostMode::windowed: {
        // A server or a card that answers: the default output opens.
        std::string why;
        k.detected = open_device(nullptr, why);
        if (k.detected) {
            k.choice = Choice::default_output;
        } else {
            k.choice = Choice::silent;
            k.detected = silent_instead(why);
        }
        break;
    }
    }
    return sound_ok;
}

int sound_setup_interactive() {
    Kit& k = kit();
    if (k.initialised) sound_error_exit(sound_err_already_initialised);
    // Headless runs must not wait for a terminal; --no-sound has chosen.
    if (k.mode != SoundHostMode::windowed || !isatty(STDIN_FILENO))
        return sound_err_setup_cancelled;
    const std::vector<OutputChoice> outputs =
        k.devices ? k.devices->list() : std::vector<OutputChoice>{};
    std::vector<std::string> names;
    for (const OutputChoice& o : outputs)
        names.push_back(o.label);
    int choice = sound::run_setup_dialogue(names, stdin, stdout);
    if (choice == sound::setup_cancelled) return sound_err_setup_cancelled;
    k.detected.reset();
    if (choice == sound::setup_no_sound) {
        k.choice = Choice::silent;
    } else {
        k.choice = Choice::named_output;
        k.named = outputs[std::size_t(choice)];
    }
    return sound_ok;
}

int sound_init() {
    Kit& k = kit();
    if (k.initialised) sound_error_exit(sound_err_already_initialised);
    if (k.choice == Choice::none) sound_detect();
    k.output_name = "silent";
    if (k.mode == SoundHostMode::headless) {
        k.output = std::make_unique<HeadlessOutput>(k.headless);
        k.output_name = "headless";
    } else if (k.mode == SoundHostMode::silent) {
        k.output = std::make_unique<SilentOutput>(k.renderer);
    } else if (k.choice == Choice::silent) {
        // Chosen, or what detection fell back to.
        k.output = k.detected ? std::move(k.detected) : std::make_unique<SilentOutput>(k.renderer);
    } else if (k.choice == Choice::named_output) {
        std::string why;
        k.output = open_device(&k.named, why);
        if (!k.output) sound_error_exit(sound_err_device_open);
        k.output_name = k.named.label;
    } else {
        std::string why;
        k.output = k.detected ? std::move(k.detected) : open_device(nullptr, why);
        // Detected, but gone since: detection's own fallback.
        if (k.output)
            k.output_name = "default output";
        else
            k.output = silent_instead(why);
    }
    k.detected.reset();
    k.initialised = true;
    if (!k.close_registered) {
        // Whatever ends the program from here on (a missing entry, no mouse, a
        // signal, a closed window) shuts the sound down first.
        at_program_exit(&close_at_exit);
        k.close_registered = true;
    }
    return sound_ok;
}

int sound_load_module(const char* path, SoundModule** out) {
    Kit& k = kit();
    if (!k.initialised) return sound_err_not_initialised;
    if (!out || !path) return sound_err_bad_argument;
    *out = nullptr;
    std::unique_ptr<SoundModule> module;
    int code = SoundModule::load_file(path, module);
    if (code) return code;
    *out = module.get();
    k.modules.push_back(std::move(module));
    return sound_ok;
}

namespace {

// Both ways of playing; `arguments_ok` is what the caller's own arguments say.
int play_from(SoundModule* module, sound::SongPoint from, bool arguments_ok, SoundPlayHandle* out) {
    Kit& k = kit();
    if (!k.initialised) sound_error_exit(sound_err_not_initialised);
    if (!out || !arguments_ok) sound_error_exit(sound_err_bad_argument);
    if (!known(module)) sound_error_exit(sound_err_bad_module);
    if (k.playing) sound_error_exit(sound_err_already_playing);
    k.renderer.attach(module, from);
    k.last_heard = -1;
    k.playing = module;
    k.handle = k.next_handle++;
    if (!k.output->start()) {
        // A server gone between set-up and now.
        k.output = silent_instead("the sound output did not start");
        k.output->start();
    }
    *out = k.handle;
    return sound_ok;
}

} // namespace

int sound_play_module(SoundModule* module, int extra_channels, SoundPlayHandle* out) {
    return play_from(module, sound::SongPoint{}, extra_channels >= 0, out);
}

int sound_play_module_from(SoundModule* module, std::int32_t position, std::int32_t row,
                           SoundPlayHandle* out) {
    return play_from(module, sound::SongPoint{position, 0, row}, position >= 0 && row >= 0, out);
}

int sound_get_play_info(SoundPlayHandle handle, SoundPlayInfo* out) {
    Kit& k = kit();
    if (!k.initialised) return sound_err_not_initialised;
    if (!out) return sound_err_bad_argument;
    if (handle <= 0 || handle >= k.next_handle) return sound_err_bad_play_handle;
    if (!k.playing || handle != k.handle) return sound_err_not_playing;
    check_output();
    // What is heard never goes back, even if two clock readings jitter.
    std::int64_t heard = std::max(k.output->heard_frame(), k.last_heard);
    k.last_heard = heard;
    sound::SongPoint point = k.renderer.positions().at_frame(heard);
    out->position = point.order;
    out->pattern = point.pattern;
    out->row = point.row;
    out->volume = k.renderer.gain().volume();
    out->played_ms = heard > 0 ? heard * 1000 / Renderer::sample_rate : 0;
    out->length_ms = k.playing->length_ms();
    return sound_ok;
}

int sound_set_master_volume(int volume) {
    Kit& k = kit();
    if (!k.initialised) return sound_err_not_initialised;
    if (volume < 0 || volume > sound::GainRamp::full_volume) return sound_err_volume_range;
    k.renderer.gain().set_volume(volume);
    if (k.output) k.output->set_volume(volume);
    return sound_ok;
}

int sound_stop_module(SoundModule* module) {
    Kit& k = kit();
    if (!k.initialised) sound_error_exit(sound_err_not_initialised);
    if (!known(module)) sound_error_exit(sound_err_bad_module);
    if (k.playing != module) sound_error_exit(sound_err_not_playing);
    stop_playing();
    return sound_ok;
}

int sound_free_module(SoundModule* module) {
    Kit& k = kit();
    if (!k.initialised) return sound_err_not_initialised;
    if (!known(module)) return sound_err_bad_module;
    if (k.playing == module) stop_playing();
    std::erase_if(k.modules, [module](const auto& m) { return m.get() == module; });
    return sound_ok;
}

int sound_close() {
    Kit& k = kit();
    if (!k.initialised) return sound_err_not_initialised;
    int code = sound_ok;
    try {
        stop_playing();
        if (k.output) report_underruns(*k.output);
        k.output.reset();
        k.resting.reset();
    } catch (const std::exception&) {
        // A device thread that cannot be joined.
        code = sound_err_device_thread;
    }
    k.modules.clear();
    if (k.devices) k.devices->close();
    k.initialised = false;
    return code;
}

void sound_error_exit(int code) {
    if (kit().initialised) {
        int failure = sound_close();
        if (failure) {
            std::fprintf(stderr, "FATAL MIDAS uninitialization failure: %s\n",
                         sound_error_text(failure));
            program_exit(255);
        }
    }
    std::fprintf(stderr, "MIDAS Error: %s\n", sound_error_text(code));
    program_exit(255);
}

bool sound_configure(SoundHostMode mode, const char* wav_path_or_null) {
    Kit& k = kit();
    if (k.initialised) sound_close();
    k.mode = mode;
    k.choice = Choice::none;
    k.detected.reset();
    if (k.devices) k.devices->close();
    const char* wav = mode == SoundHostMode::headless ? wav_path_or_null : nullptr;
    bool ok = k.headless.configure(wav);
    if (wav && !k.finish_registered) {
        at_program_exit(&finish_at_exit);
        k.finish_registered = true;
    }
    return ok;
}

bool sound_host_play_info(SoundPlayInfo* out) {
    Kit& k = kit();
    return k.initialised && k.playing && out && sound_get_play_info(k.handle, out) == sound_ok;
}

bool sound_finish_output() {
    return kit().headless.finish();
}

void sound_advance(Ticks t) {
    Kit& k = kit();
    if (k.mode == SoundHostMode::headless) {
        k.headless.advance(t);
        return;
    }
    check_output();
    if (k.output && k.playing) k.output->keep_up();
}

void sound_set_sample_sink(SoundSampleSink sink, void* user) {
    kit().headless.set_sink(sink, user);
}

namespace sound {

void set_output_devices(OutputDevices* devices) {
    Kit& k = kit();
    if (k.devices && k.devices != devices) k.devices->close();
    k.devices = devices;
}

} // namespace sound

} // namespace platform
