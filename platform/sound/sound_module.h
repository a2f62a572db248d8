// A loaded S3M module: libopenmpt's module object behind a lock, since the
// rendering thread and the show's thread both reach it and it is not safe
// for concurrent use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/sound/position_publisher.h"

struct openmpt_module;

namespace platform {

class SoundModule {
  public:
    // Modules larger than this are refused (the largest S3M is far smaller).
    static constexpr std::size_t max_file_size = 64u << 20;

    // Reads and loads the file; 0 or a sound error code.
    static int load_file(const char* path, std::unique_ptr<SoundModule>& out);
    static int load_bytes(const std::uint8_t* data, std::size_t size,
                          std::unique_ptr<SoundModule>& out);

    SoundModule(const SoundModule&) = delete;
    SoundModule& operator=(const SoundModule&) = delete;
    ~SoundModule();

    // To (order, row), by default the start; a point past the song's end
    // leaves it at its start.  Away from the start the song is put in the
    // state it has there, the notes still sounding included.
    void restart(std::int32_t order = 0, std::int32_t row = 0);
    // Renders interleaved float stereo; returns the frames rendered (fewer
    // only if the player fails) and, in `last`, the point of the last one.
    std::size_t render(float* stereo, std::size_t frames, int rate, sound::SongPoint* last);
    sound::SongPoint point();
    // One pass of the song, up to where it loops.
    std::int64_t length_ms() const { return length_ms_; }

  private:
    explicit SoundModule(openmpt_module* mod);
    sound::SongPoint point_locked();

    std::mutex mutex_;
    openmpt_module* mod_;
    std::int64_t length_ms_ = 0;
};

} // namespace platform
