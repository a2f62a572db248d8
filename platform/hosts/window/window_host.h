// The windowed host (SDL2): the emulated clock follows the real one, frames
// are shown at 70.086 Hz (59.94 Hz in mode 12h) when they changed, and the
// host pointer and keys feed the mouse driver and the keyboard buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/hosts/show_host.h"
#include "platform/services/frame_picture.h"
#include "platform/services/host_input.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace platform {

struct WindowOptions {
    std::string title;
    int scale = 3;
    bool fullscreen = false;
    std::string screenshot_dir; // where F12 writes
};

struct HostKind;

class WindowHost : public ShowHost {
  public:
    // The host of a run that chooses none: a window, the sound output (the
    // silent device with --no-sound), keys and pointer from the user.
    static const HostKind kind;

    // Null with a one-line message when no window can be opened (no display:
    // SDL's offscreen or dummy video driver counts as none).
    static std::unique_ptr<WindowHost> open(const WindowOptions& options, std::string& error);
    ~WindowHost() override;
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    // Starts the real clock at emulated time 0.
    void start() override;

  protected:
    Ticks pass_time(Ticks from, Ticks to) override;
    void show_frame(std::int64_t frame) override;

  private:
    WindowHost() = default;
    void handle(const SDL_Event& e);
    void pump_events();
    void present();
    void update_pointer(int wx, int wy);
    void toggle_fullscreen();
    void screenshot();
    std::int64_t perf_to_ticks(std::uint64_t perf) const;
    std::uint64_t ticks_to_perf(Ticks t) const;

    WindowOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int texture_w_ = 0, texture_h_ = 0;

    std::uint64_t perf_origin_ = 0;
    std::uint64_t perf_hz_ = 1;
    std::uint64_t pumped_ = 0; // when the window's events were last taken

    // Presents only frames that changed, and whatever changed after the
    // window itself did.
    FramePicture picture_{PixelLayout::argb32};
    HostInput input_;
    bool cursor_hidden_ = false;
};

} // namespace platform
