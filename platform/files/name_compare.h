// The one case-blind comparison of names in quorvane, as DOS's stricmp made
// it: only the letters A-Z fold to a-z; every other byte, accented letters
// and bytes above 127 included, must match exactly.  It lives at the lowest
// layer so that the resource archive's entry names and the recorder's file
// kinds (.mp4, .WEBM) share it.
#pragma once

#include <string_view>

namespace platform {

constexpr char fold_letter(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// The same length and every byte equal after folding.
constexpr bool names_equal_folded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold_letter(a[i]) != fold_letter(b[i])) return false;
    return true;
}

// Whether `name` ends with `tail` (a file kind such as ".mp4"), compared so.
constexpr bool ends_with_folded(std::string_view name, std::string_view tail) {
    return name.size() >= tail.size() &&
           names_equal_folded(name.substr(name.size() - tail.size()), tail);
}

} // namespace platform
