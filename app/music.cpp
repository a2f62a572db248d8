#include "app/music.h"

#include <cstdio>

#include "platform/machine/clock.h"

MusicPosition music_position = {0, 0};

namespace {

platform::SoundPlayHandle play_handle = 0;

// Song time and length of the last poll, for the unreachable-point guard.
std::int64_t played_ms = 0;
std::int64_t length_ms = 0;

// Beyond one pass of the song, a little slack for the rows' rounding.
constexpr std::int64_t slack_ms = 250;

} // namespace

void music_set_play_handle(platform::SoundPlayHandle handle) {
    play_handle = handle;
}

void poll_music() {
    platform::SoundPlayInfo info;
    int code = platform::sound_get_play_info(play_handle, &info);
    if (code != 0) platform::sound_error_exit(code);
    music_position.position = info.position;
    music_position.row = info.row;
    played_ms = info.played_ms;
    length_ms = info.length_ms;
}

bool wait_music_or_give_up(std::int32_t position, std::int32_t row) {
    poll_music();
    // Within one pass of the song from here on, every point it can ever
    // reach comes by; a song that loops back before the point, or ends
    // before it, would otherwise hold the show for ever.
    const std::int64_t give_up_ms = played_ms + length_ms + slack_ms;
    while (music_position.position < position) {
        if (played_ms >= give_up_ms) return false;
        platform::idle();
        poll_music();
    }
    if (music_position.position > position) return true;
    while (music_position.row < row) {
        if (played_ms >= give_up_ms) return false;
        platform::idle();
        poll_music();
    }
    return true;
}

void wait_music(std::int32_t position, std::int32_t row) {
    if (!wait_music_or_give_up(position, row))
        std::fprintf(stderr, "wait_music: the song never reaches position %d row %d; going on\n",
                     int(position), int(row));
}
