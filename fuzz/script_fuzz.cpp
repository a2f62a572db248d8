// Any bytes as an input script: either every event is well formed and in
// time order, or the first bad line is named as "script:LINE: ...".
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "platform/services/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<platform::ScriptEvent> events;
    std::string error;
    const bool ok = platform::parse_script(text, events, error);
    if (!ok) {
        // The message must start with "script:"; rfind from position 0 matches only at the start.
        if (error.rfind("script:", 0) != 0) fuzz::broken();
        // Position 7 is just past "script:", so for "script:12: bad" this returns 9. It returns 7
        // when no digit follows, and npos when nothing but digits follows.
        const std::size_t digits = error.find_first_not_of("0123456789", 7);
        if (digits == 7 || digits == std::string::npos || error[digits] != ':') fuzz::broken();
        return 0;
    }
    if (!error.empty()) fuzz::broken();
    // Starting at 0 also rejects an event whose time is below zero.
    std::int64_t last = 0;
    for (const platform::ScriptEvent& e : events) {
        if (e.ms < last || e.line < 1) fuzz::broken();
        last = e.ms;
        switch (e.kind) {
        case platform::ScriptEvent::move:
            if (e.a < 0 || e.a > 32767 || e.b < 0 || e.b > 32767) fuzz::broken();
            break;
        case platform::ScriptEvent::press:
        case platform::ScriptEvent::release:
            // Press and release name only button 1 or 2.
            if (e.a != 1 && e.a != 2) fuzz::broken();
            break;
        case platform::ScriptEvent::key:
            if (e.a < 0 || e.a > 255) fuzz::broken();
            break;
        // Any other kind is one the checks above do not allow.
        default:
            fuzz::broken();
        }
    }
    return 0;
}
