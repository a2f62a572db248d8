#include "platform/hosts/window/window_host.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/files/png_file.h"
#include "platform/hosts/host.h"
#include "platform/hosts/host_options.h"
#include "platform/hosts/window/pictures_folder.h"
#include "platform/hosts/window/screenshot_file.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/mouse_driver.h"
#include "platform/machine/process.h"
#include "platform/machine/vga.h"
#include "platform/services/key_table.h"
#include "platform/services/window_layout.h"
#include "platform/sound/native/native_devices.h"
#include "platform/sound/sound_kit.h"

namespace platform {

namespace {

bool is_no_display_driver(const char* name) {
    return name == nullptr || std::strcmp(name, "offscreen") == 0 ||
           std::strcmp(name, "dummy") == 0;
}

std::unique_ptr<ShowHost> open_window(const HostStart& start, int& status, std::string& error) {
    WindowOptions window;
    window.title = start.program;
    window.scale = start.options.scale;
    window.fullscreen = start.options.fullscreen;
    window.screenshot_dir = start.start_dir;
    std::unique_ptr<WindowHost> host = WindowHost::open(window, error);
    if (!host) {
        status = 4;
        return nullptr;
    }
    sound::set_output_devices(&sound::native_devices());
    sound_configure(start.options.no_sound ? SoundHostMode::silent : SoundHostMode::windowed,
                    nullptr);
    keyboard_set_source(true);
    return host;
}

} // namespace

const HostKind WindowHost::kind{{}, &open_window, &rerun_on_change};
const HostKind& interactive_host = WindowHost::kind;

std::unique_ptr<WindowHost> WindowHost::open(const WindowOptions& options, std::string& error) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    // With no Wayland session, probing Wayland prints its own complaint; the
    // message below is the only one a user without a display should get.
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("WAYLAND_DISPLAY"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no display to open a window on (") + SDL_GetError() +
                "); use --headless to run without one";
        return nullptr;
    }
    if (is_no_display_driver(SDL_GetCurrentVideoDriver())) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        error = "no display to open a window on; use --headless to run without one";
        return nullptr;
    }
    std::unique_ptr<WindowHost> host(new WindowHost());
    host->options_ = options;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    host->window_ =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         320 * options.scale, 240 * options.scale, flags);
    if (host->window_) host->renderer_ = SDL_CreateRenderer(host->window_, -1, 0);
    if (!host->renderer_) {
        error = std::string("cannot open a window (") + SDL_GetError() +
                "); use --headless to run without one";
        return nullptr;
    }
    host->perf_hz_ = SDL_GetPerformanceFrequency();
    host->perf_origin_ = SDL_GetPerformanceCounter();
    host->present();
    return host;
}

WindowHost::~WindowHost() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    // The window goes last, after the sound: SDL_Quit also ends what video
    // set up behind the scenes (the D-Bus connection).
    SDL_Quit();
}

void WindowHost::start() {
    perf_origin_ = SDL_GetPerformanceCounter() - ticks_to_perf(now());
}

// Counter values to ticks and back without overflowing 64 bits over long runs.
std::int64_t WindowHost::perf_to_ticks(std::uint64_t perf) const {
    return std::int64_t((perf / perf_hz_) * std::uint64_t(dot_clock_hz) +
                        (perf % perf_hz_) * std::uint64_t(dot_clock_hz) / perf_hz_);
}

std::uint64_t WindowHost::ticks_to_perf(Ticks t) const {
    const std::uint64_t u = std::uint64_t(t);
    const std::uint64_t hz = std::uint64_t(dot_clock_hz);
    // Rounded up, so that a sleep never ends before the emulated time it is for.
    return (u / hz) * perf_hz_ + ((u % hz) * perf_hz_ + hz - 1) / hz;
}

// The retrace edges are the only events of the emulated clock
// (ShowHost::next_event), at least one a frame, so the host sleeps at most a
// frame and takes the window's input when it wakes: the show reads input
// only when idle() returns, so waking for each event as it comes would show
// it no sooner.  One wake-up a frame: the start of the retrace pulse is slept
// to with its end (wake_time).
Ticks WindowHost::pass_time(Ticks, Ticks to) {
    input_.next_turn();
    const std::uint64_t due = perf_origin_ + ticks_to_perf(to);
    std::uint64_t real = SDL_GetPerformanceCounter();
    if (real < due) {
        const std::uint64_t wake =
            perf_origin_ + ticks_to_perf(wake_time(to, next_retrace_edge(to)));
        while (real < wake) {
            std::this_thread::sleep_for(
                std::chrono::nanoseconds((wake - real) * 1'000'000'000 / perf_hz_ + 1));
            notice_interrupt();
            real = SDL_GetPerformanceCounter();
        }
    }
    // The event that was slept past is delivered with no sleep and no new
    // look at the window: it was looked at a moment ago.
    if (real - pumped_ >= ticks_to_perf(wake_merge_ticks)) {
        pump_events();
        pumped_ = real;
    }
    if (real > due) return catch_up(to, perf_to_ticks(real - perf_origin_) - to);
    return to;
}

void WindowHost::show_frame(std::int64_t) {
    if (picture_.update()) present();
}

void WindowHost::pump_events() {
    SDL_Event e;
    while (!input_.held() && SDL_PollEvent(&e))
        handle(e);
}

void WindowHost::present() {
    const int w = picture_.width(), h = picture_.height();
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (w > 0) {
        if (w != texture_w_ || h != texture_h_) {
            if (texture_) SDL_DestroyTexture(texture_);
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STREAMING, w, h);
            texture_w_ = w;
            texture_h_ = h;
            // The pointer's pixel depends on the mode: map it again.
            int wx = 0, wy = 0;
            SDL_GetMouseState(&wx, &wy);
            if (SDL_GetMouseFocus() == window_) update_pointer(wx, wy);
        }
        if (texture_) {
            SDL_UpdateTexture(texture_, nullptr, picture_.pixels(), w * 4);
            int ow = 0, oh = 0;
            SDL_GetRendererOutputSize(renderer_, &ow, &oh);
            const ViewRect r = fit_four_by_three(ow, oh);
            const SDL_Rect dst{r.x, r.y, r.w, r.h};
            SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
        }
    }
    SDL_RenderPresent(renderer_);
}

void WindowHost::update_pointer(int wx, int wy) {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    // The show draws its own pointer over the picture; the host's stays
    // visible over the borders.
    const bool over_picture = input_.pointer(wx, wy, ww, wh);
    if (over_picture != cursor_hidden_) {
        SDL_ShowCursor(over_picture ? SDL_DISABLE : SDL_ENABLE);
        cursor_hidden_ = over_picture;
    }
}

void WindowHost::handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        program_exit(0);
    case SDL_WINDOWEVENT:
        picture_.force();
        if (e.window.event == SDL_WINDOWEVENT_LEAVE && cursor_hidden_) {
            SDL_ShowCursor(SDL_ENABLE);
            cursor_hidden_ = false;
        }
        break;
    case SDL_MOUSEMOTION:
        update_pointer(e.motion.x, e.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        update_pointer(e.button.x, e.button.y);
        std::uint8_t bit = 0;
        if (e.button.button == SDL_BUTTON_LEFT) bit = mouse_left;
        if (e.button.button == SDL_BUTTON_RIGHT) bit = mouse_right;
        input_.button(bit, e.type == SDL_MOUSEBUTTONDOWN);
        break;
    }
    case SDL_KEYDOWN: {
        const SDL_Keycode key = e.key.keysym.sym;
        const bool enter = key == SDLK_RETURN || key == SDLK_KP_ENTER;
        // Host keys stay with the host; they never reach the BIOS buffer.
        if (key == SDLK_F11 || (enter && (e.key.keysym.mod & KMOD_ALT))) {
            if (!e.key.repeat) toggle_fullscreen();
        } else if (key == SDLK_F12) {
            if (!e.key.repeat) screenshot();
        } else if (const std::uint16_t code = window_key_code(SDL_GetKeyName(key))) {
            input_.key(code);
        }
        break;
    }
    case SDL_TEXTINPUT:
        // Printable characters; others have no code on the show's keyboard.
        for (const char* c = e.text.text; *c; ++c)
            if (printable_key(static_cast<unsigned char>(*c))) input_.key(std::uint16_t(*c));
        break;
    default:
        break;
    }
}

void WindowHost::toggle_fullscreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    picture_.force();
}

void WindowHost::screenshot() {
    const int w = screen_width(), h = screen_height();
    if (w == 0) {
        std::fprintf(stderr, "screenshot: the display is in text mode; nothing to save\n");
        return;
    }
    IndexedPng png;
    png.width = w;
    png.height = h;
    png.pixels.resize(std::size_t(w) * std::size_t(h));
    scan_out(png.pixels.data());
    png.palette.resize(768);
    for (std::size_t i = 0; i < 768; ++i)
        png.palette[i] = dac_to_8bit(dac_levels()[i]);
    std::fprintf(
        stderr, "screenshot: %s\n",
        save_screenshot(png, frames_ended(), options_.screenshot_dir, pictures_folder()).c_str());
}

} // namespace platform
