// The web host: the show in a page (WebAssembly).  The emulated clock follows
// the page's clock (performance.now); idle() yields to the page while
// emulated time waits for real time, so the show costs nothing while it
// waits; a frame goes to the page's canvas when display memory or the DAC
// changed; the page's pointer, touches and keys reach the mouse driver and
// the key buffer.  When the page falls far behind (a hidden tab, a slow
// phone), whole frames are dropped, as in the window.
//
// The page (web/page.js) is the other half: it loads the files, draws the
// canvas, queues input and plays the sound.  The show starts its program at
// once, so that a missing or damaged file says so before anyone clicks, and
// the host holds it at its first turn of idle() until the page's start.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/hosts/page_clock.h"
#include "platform/hosts/show_host.h"
#include "platform/machine/input_source.h"
#include "platform/services/frame_picture.h"
#include "platform/services/host_input.h"

namespace platform {

struct HostKind;

class WebHost : public ShowHost {
  public:
    // The web build's host of a run that chooses none: the page, its sound
    // output (the silent device with --no-sound), its pointer, touches and
    // keys; or the built-in tour when the page asks for it.
    static const HostKind kind;

    // Null with a one-line message where there is no page (the program
    // runs under node).  `tour` is the built-in tour, used instead of the
    // person's input when the page asks for it.
    static std::unique_ptr<WebHost> open(InputSource* tour, std::string& error);
    // Tells the page the run's last status.
    ~WebHost() override;

    // The real clock starts when the page says so, at the first turn of
    // idle() after this.
    void start() override {}
    Ticks next_event(Ticks t) override;

  protected:
    Ticks pass_time(Ticks from, Ticks to) override;
    void show_frame(std::int64_t frame) override;

  private:
    WebHost() = default;
    void wait_for_start(Ticks at);
    void take_input();
    void present();

    InputSource* tour_ = nullptr;
    PageClock clock_;

    FramePicture picture_{PixelLayout::rgba_bytes};
    int shown_width_ = -1;
    // The pointer comes in the page's pixels over the show's area.
    HostInput input_;
};

} // namespace platform
