// A device that pulls frames from the renderer and knows which of them the
// listener hears.
#pragma once

#include <cstdint>

namespace platform::sound {

class Output {
  public:
    virtual ~Output() = default;
    // The renderer has just been attached to a song: start pulling.
    // False when the device cannot start.
    virtual bool start() = 0;
    // Stop pulling; once this returns the renderer is not called any more.
    virtual void stop() = 0;
    // The frame of the song heard now (frames since the song started, -1
    // before its first one).
    virtual std::int64_t heard_frame() = 0;
    // The device has gone away during the show.
    virtual bool failed() { return false; }
    // A device that failed may play again later (a page's audio context
    // that the browser suspended and then resumes): the kit keeps it, plays
    // silently meanwhile, and starts it again once it no longer fails.
    virtual bool may_come_back() { return false; }
    // The host's frame end, on the show's thread: a device without a thread
    // of its own does its work here.
    virtual void keep_up() {}
    // Times the device ran out of frames to play (where it can tell).
    virtual int underruns() const { return 0; }
    // The show's thread: the master volume (0..64) has changed.  A device
    // that queues much more than the show's frame applies it itself where
    // it is heard at once (and has the renderer play at full volume); the
    // others hear it from the renderer's gain.
    virtual void set_volume(int) {}
};

// The steady clock in nanoseconds, for devices that run in real time.
std::int64_t steady_ns();

} // namespace platform::sound
