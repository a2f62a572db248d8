// The keys that reach the show's keyboard from a person's keyboard, one
// table for the window and the page: the printable characters as their own
// codes, and the few named keys below.  A window knows a key by SDL's name
// for it, a page by the DOM's KeyboardEvent.key; web/page.js keeps its own
// copy of the page's half, which tests/web/page_rules.test.mjs checks against
// this one.  Host keys (full screen, screenshot) are no part of it: they
// never reach the show.
#pragma once

#include <cstdint>

namespace platform {

struct NamedKey {
    std::uint16_t code;
    const char* page_name;   // KeyboardEvent.key
    const char* window_name; // SDL_GetKeyName
};

inline constexpr NamedKey named_keys[] = {
    {13, "Enter", "Return"},  {13, "Enter", "Keypad Enter"},
    {27, "Escape", "Escape"}, {8, "Backspace", "Backspace"},
    {9, "Tab", "Tab"},
};

// A character the show's keyboard has, as its own code.
constexpr bool printable_key(std::uint32_t c) {
    return c >= 0x20 && c < 0x7F;
}

// The code of the named key a window calls `name`, or 0.
std::uint16_t window_key_code(const char* name);

// The code of the key a page calls `name`: a named key's, or a printable
// character's own; 0 for any other.
std::uint16_t page_key_code(const char* name);

} // namespace platform
