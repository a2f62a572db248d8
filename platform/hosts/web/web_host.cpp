#include "platform/hosts/web/web_host.h"

#include <emscripten.h>

#include <cstring>

#include "platform/hosts/host.h"
#include "platform/hosts/host_options.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/vga.h"
#include "platform/sound/sound_kit.h"
#include "platform/sound/web/web_devices.h"

// The page's side (web/page.js), reached through Module.qvPage.

EM_JS(int, qv_page_there, (), { return Module.qvPage ? 1 : 0; });

EM_JS(int, qv_page_wants_tour, (), { return Module.qvPage.wantsTour() ? 1 : 0; });

// Resolves when the page starts the show (its start screen's click).
EM_ASYNC_JS(void, qv_page_wait_start, (), { await Module.qvPage.waitStart(); });

// One queued input event into out[0..4]: kind (0 when none is left), then
// its values.
EM_JS(int, qv_page_next_input, (std::int32_t * out),
      { return Module.qvPage.nextInput(HEAP32.subarray(out >> 2, (out >> 2) + 5)); });

// A frame of red, green, blue, alpha bytes, or width 0 for text mode.
EM_JS(void, qv_page_present, (const std::uint32_t* rgba, int width, int height), {
    Module.qvPage.present(width ? HEAPU8.subarray(rgba, rgba + width * height * 4) : null, width,
                          height);
});

// The run's part of the page's status; `last` when the host closes, after
// which the page asks no more.
EM_JS(void, qv_page_status, (int mode, double frame, int order, int row, int silent, int last),
      { Module.qvPage.status(mode, frame, order, row, silent != 0, last != 0); });

namespace platform {

namespace {

enum InputKind : std::int32_t { input_none = 0, input_move = 1, input_buttons = 2, input_key = 3 };

void publish_status(bool last) {
    SoundPlayInfo info{};
    const bool playing = sound_host_play_info(&info);
    const char* device = sound_device_name();
    const bool silent = std::strcmp(device, "silent") == 0 || std::strcmp(device, "none") == 0;
    qv_page_status(bios_current_mode(), double(frames_ended()), playing ? info.position : -1,
                   playing ? info.row : -1, silent ? 1 : 0, last ? 1 : 0);
}

std::unique_ptr<ShowHost> open_page(const HostStart& start, int& status, std::string& error) {
    std::unique_ptr<WebHost> host = WebHost::open(start.input, error);
    if (!host) {
        status = 4;
        return nullptr;
    }
    sound::set_output_devices(&sound::web_devices());
    sound_configure(start.options.no_sound ? SoundHostMode::silent : SoundHostMode::windowed,
                    nullptr);
    return host;
}

} // namespace

const HostKind WebHost::kind{{}, &open_page, nullptr, false};
const HostKind& interactive_host = WebHost::kind;

std::unique_ptr<WebHost> WebHost::open(InputSource* tour, std::string& error) {
    if (!qv_page_there()) {
        error = "no page to show the show in (this program runs in a browser); use --headless to "
                "run without one";
        return nullptr;
    }
    std::unique_ptr<WebHost> host(new WebHost());
    if (tour && qv_page_wants_tour()) host->tour_ = tour;
    // The person's keys can always come; the tour brings none.
    keyboard_set_source(host->tour_ == nullptr);
    return host;
}

void WebHost::wait_for_start(Ticks at) {
    // What the program has shown so far (its start-up) stays behind the
    // start screen until then.
    picture_.make();
    present();
    qv_page_wait_start();
    clock_.start(at, emscripten_get_now());
    if (tour_) tour_->deliver(at);
}

Ticks WebHost::next_event(Ticks t) {
    // The person's input arrives while idle() yields to the page; the tour's
    // has times of its own.
    return tour_ ? tour_->next_event(t) : never;
}

Ticks WebHost::pass_time(Ticks from, Ticks to) {
    Ticks landed = to;
    for (bool done = clock_.due(to); !done;) {
        const PageClock::Step s = clock_.step(to, emscripten_get_now());
        switch (s.kind) {
        case PageClock::Step::wait_for_start:
            wait_for_start(from);
            break;
        case PageClock::Step::sleep:
            emscripten_sleep(s.sleep_ms);
            break;
        case PageClock::Step::land:
            landed = s.landed;
            done = true;
            break;
        }
    }
    if (tour_)
        tour_->deliver(landed);
    else
        take_input();
    return landed;
}

WebHost::~WebHost() {
    publish_status(true);
}

void WebHost::show_frame(std::int64_t) {
    if (picture_.update()) present();
}

void WebHost::take_input() {
    input_.next_turn();
    std::int32_t event[5];
    while (!input_.held() && qv_page_next_input(event) != input_none) {
        switch (event[0]) {
        case input_move:
            input_.pointer(event[1], event[2], event[3], event[4]);
            break;
        case input_buttons:
            input_.buttons(std::uint8_t(event[1]));
            break;
        case input_key:
            input_.key(std::uint16_t(event[1]));
            break;
        default:
            break;
        }
    }
}

void WebHost::present() {
    const int w = picture_.width(), h = picture_.height();
    if (w != shown_width_) {
        shown_width_ = w;
        // The pointer's pixel depends on the mode: map it again.
        input_.remap();
    }
    qv_page_present(w ? picture_.pixels() : nullptr, w, h);
}

} // namespace platform

// The page reads the run's status when it is asked for it
// (window.quorvane.status()), rather than being told at every frame: a show
// that waits then costs the page nothing for it.
extern "C" EMSCRIPTEN_KEEPALIVE void qv_page_status_now() {
    platform::publish_status(false);
}
