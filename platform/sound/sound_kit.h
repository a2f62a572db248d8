// The sound kit: plays one Scream Tracker 3 module and tells the show where
// the song is.  Our own layer over libopenmpt, with three devices behind it:
//   - the sound output (SDL audio) of the windowed host;
//   - a silent device that advances the song in real time with no output
//     (no output found, --no-sound, or the output failed during the show);
//   - the headless renderer, which renders in the emulated clock's virtual
//     time and can write what it renders to a WAV file or a sample sink.
//
// Every operation returns 0 for success or an error code whose message
// sound_error_text gives.  The show sends the codes of the load, the free and
// the play information to sound_error_exit; detection, set-up,
// initialisation, play and stop go there themselves on a failure (they
// return only on success).  All operations are for the show's own thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/machine/clock.h"

namespace platform {

// Error codes; 0 is success.
enum SoundError : int {
    sound_ok = 0,
    sound_err_not_initialised = 1,
    sound_err_already_initialised,
    sound_err_bad_argument,
    sound_err_module_missing,
    sound_err_module_unreadable,
    sound_err_module_empty,
    sound_err_module_too_large,
    sound_err_not_s3m,
    sound_err_module_damaged,
    sound_err_out_of_memory,
    sound_err_bad_module,
    sound_err_bad_play_handle,
    sound_err_already_playing,
    sound_err_not_playing,
    sound_err_volume_range,
    sound_err_audio_system,
    sound_err_device_open,
    sound_err_device_thread,
    sound_err_setup_cancelled,
    sound_err_last_ // one past the last code
};

class SoundModule;                    // a loaded module, owned by the kit
using SoundPlayHandle = std::int32_t; // 0 is never a valid handle

struct SoundPlayInfo {
    std::int32_t position;  // index into the order list, from 0
    std::int32_t pattern;   // pattern playing at that position
    std::int32_t row;       // row within it, from 0
    std::int32_t volume;    // current master volume, 0..64
    std::int64_t played_ms; // song time heard since play started (keeps growing across loops)
    std::int64_t length_ms; // one pass of the song, up to where it loops
};

// --- The operations, in the order the show uses them ----------------------

// Forgets any device choice and sets full volume.
int sound_set_defaults();
// Chooses a device: the default sound output when one opens, otherwise the
// silent device, so the show always runs.
int sound_detect();
// A short dialogue on the terminal: the sound outputs and "no sound".  An
// empty line, end of input or an input that is not a terminal cancels
// (sound_err_setup_cancelled) and leaves the choice to detection.
int sound_setup_interactive();
// Opens the chosen device (detecting one if none was chosen).
int sound_init();
// Loads an S3M module from a plain file.  Missing, empty, unreadable, too
// large, not an S3M ("SCRM") or damaged files give their own error codes.
int sound_load_module(const char* path, SoundModule** out);
// Plays from order 0, row 0; the song loops forever from where the module
// says.  extra_channels must be 0 or more and is not used.
int sound_play_module(SoundModule* module, int extra_channels, SoundPlayHandle* out);
// Plays as sound_play_module does, from row `row` of position `position` of
// the order list (both from 0), in the state the song has there: tempo,
// volumes and the notes still sounding.  For a run that starts the show past
// its opening (--start-at); a point outside the song plays from its start.
int sound_play_module_from(SoundModule* module, std::int32_t position, std::int32_t row,
                           SoundPlayHandle* out);
// What the listener hears now (the device's latency taken into account).
int sound_get_play_info(SoundPlayHandle handle, SoundPlayInfo* out);
// 64 is full volume; changes are ramped over a few milliseconds (no clicks).
int sound_set_master_volume(int volume);
int sound_stop_module(SoundModule* module);
// Frees a loaded module (stopping it first if it plays).
int sound_free_module(SoundModule* module);
// Stops, frees every module still loaded and closes the device.
int sound_close();
// Our message for a code; never null.
const char* sound_error_text(int code);

// The kit's error path: closes the kit, writes "MIDAS Error: " and the
// message to standard error and ends the program with status 255.  A failure
// while closing is reported as "FATAL MIDAS uninitialization failure: ".
[[noreturn]] void sound_error_exit(int code);

bool sound_initialised();
// The device in use, for diagnostics: "headless", "silent", or the sound
// output's name ("default output" for the system's default).
const char* sound_device_name();

// --- Host side --------------------------------------------------------------

enum class SoundHostMode {
    windowed, // real sound output; detection falls back to the silent device
    silent,   // --no-sound: the silent device, in real time
    headless, // virtual time; the default when no host configures the kit
};

// Called by the host before the show starts.  In headless mode, with a path,
// everything rendered from time 0 on is written there as a 16-bit stereo WAV
// file, finished at program exit (a file that could not be written then
// ends the program with status 1).  Returns false when that file cannot be
// created (the host should not start the show then).
bool sound_configure(SoundHostMode mode, const char* wav_path_or_null);

// Headless: renders up to the sample heard at emulated time `t`.  The host
// calls it at every frame end so that recordings keep up with time even when
// the show does not poll; get_play_info calls it too.  Elsewhere it checks
// the sound output and falls back to the silent device when it has failed.
void sound_advance(Ticks t);

// The play information of the song playing now, for the host's captures
// (frames.tsv); false when no song plays.
bool sound_host_play_info(SoundPlayInfo* out);

// Headless: finishes the WAV file now (it is also finished at program exit);
// false if writing it failed.
bool sound_finish_output();

// Headless: receives every sample the renderer produces (silence included),
// from time 0 on, sample n being heard at n / sound_sample_rate() seconds.
using SoundSampleSink = void (*)(const std::int16_t* interleaved_stereo, std::size_t frames,
                                 void* user);
void sound_set_sample_sink(SoundSampleSink sink, void* user);

int sound_sample_rate();

} // namespace platform
