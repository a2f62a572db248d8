// The silent device: the song goes on in real time with no output at all, so
// that the music points keep their timing.  It needs no thread: the frame
// heard is computed from the steady clock when it is asked for, and the song
// is rendered up to there (and thrown away) only then, because the song's
// position is only known by playing it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/sound/output.h"

namespace platform::sound {

class Renderer;

class SilentOutput : public Output {
  public:
    // Left further behind than this, keep_up renders: a later question then
    // never waits for more than this much song to render.
    static constexpr int catch_up_ms = 1000;

    // The clock the song keeps to, in nanoseconds: the steady clock, or one
    // a test moves by hand.
    using Clock = std::function<std::int64_t()>;

    // The song continues from `heard_frame` (the frame heard now), as when
    // the sound output fails during the show; a new song starts at -1.
    SilentOutput(Renderer& renderer, std::int64_t heard_frame = -1, Clock clock = &steady_ns);

    bool start() override;
    void stop() override;
    std::int64_t heard_frame() override;
    void keep_up() override;

  private:
    std::int64_t frame_now() const;
    void render_to(std::int64_t frame);

    Renderer& renderer_;
    Clock clock_;
    std::int64_t resume_frame_;
    std::int64_t base_frame_ = 0;
    std::int64_t base_ns_ = 0;
    bool playing_ = false;
    std::vector<std::int16_t> scratch_;
};

} // namespace platform::sound
