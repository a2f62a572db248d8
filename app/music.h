// Music points: the show waits for (position, row) points of the playing
// song by polling the sound kit in a busy loop.
#pragma once

#include <cstdint>

#include "platform/sound/sound_kit.h"

struct MusicPosition {
    std::int32_t position; // index into the order list, from 0
    std::int32_t row;      // row of the pattern playing there, from 0
};

// The last polled play position; written only by poll_music.
extern MusicPosition music_position;

// The play handle that poll_music asks about (set once the module plays).
void music_set_play_handle(platform::SoundPlayHandle handle);

// Reads the play position into music_position; a sound kit error ends the
// program through the kit's error path.
void poll_music();

// Waits as wait_music does and says whether the song got there: false when
// it gave up, once the song had played its whole length since the wait
// began.  `qvres check` runs the opening's waits through this too.
bool wait_music_or_give_up(std::int32_t position, std::int32_t row);

// Returns once the song has reached (position, row).  A point the song never
// reaches ends the wait, with one line on standard error, once the song has
// played its whole length since the wait began.
void wait_music(std::int32_t position, std::int32_t row);
