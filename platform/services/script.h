// Scripted input for the headless host: mouse moves, button presses and keys
// at given show times, one event a line.
//
//   <ms> move <x> <y>          pointer to (x, y) in pixels of the current mode
//   <ms> press left|right
//   <ms> release left|right
//   <ms> click left|right      press at <ms>, release 40 ms later
//   <ms> key <code>            a key with this character code arrives
//
// `#` starts a comment; blank lines are skipped; times never decrease.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/input_source.h"

namespace platform {

struct ScriptEvent {
    enum Kind : std::uint8_t { move, press, release, key };
    std::int64_t ms = 0;
    Kind kind = move;
    int a = 0; // x, the button (bit 0 left, bit 1 right) or the key code
    int b = 0; // y
    int line = 0;
};

// How long a click holds the button down.
constexpr std::int64_t script_click_ms = 40;

// Turns a script's text into events ordered by time (a click becomes a press
// and a release; events at the same time keep the order of their lines).
// False with "script:LINE: what is wrong" in `error` for the first bad line.
bool parse_script(std::string_view text, std::vector<ScriptEvent>& events, std::string& error);

// Reads a script file (bounded in size) and parses it.
bool load_script(const std::string& path, std::vector<ScriptEvent>& events, std::string& error);

// Feeds parsed events to the mouse driver's and the keyboard's host side.
class ScriptSource : public InputSource {
  public:
    explicit ScriptSource(std::vector<ScriptEvent> events);
    Ticks next_event(Ticks t) override;
    void deliver(Ticks t) override;
    bool keys_can_arrive() const override;

  private:
    std::vector<ScriptEvent> events_;
    std::size_t next_ = 0;
    std::size_t keys_left_ = 0;
    std::uint8_t buttons_ = 0;
};

} // namespace platform
