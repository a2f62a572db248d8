// The silent device: a thread that renders the song in real time, paced by
// the steady clock, and throws the samples away.  The music points keep
// their timing with no sound output at all.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/sound/output.h"

namespace platform::sound {

class Renderer;

class SilentOutput : public Output {
  public:
    static constexpr int period_ms = 10;

    // The song continues from `heard_frame` (the frame heard now), as when
    // the sound output fails during the show; a new song starts at -1.
    SilentOutput(Renderer& renderer, std::int64_t heard_frame = -1);
    ~SilentOutput() override;

    bool start() override;
    void stop() override;
    std::int64_t heard_frame() override;

  private:
    void run();

    Renderer& renderer_;
    std::int64_t resume_frame_;
    std::int64_t base_frame_ = 0;
    std::int64_t base_ns_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
};

} // namespace platform::sound
