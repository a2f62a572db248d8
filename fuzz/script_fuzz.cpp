// Any bytes as an input script: either refused with a message naming a line
// of the text, or events in time order with values in their ranges.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<platform::ScriptEvent> events;
    std::string error;
    if (!platform::parse_script(text, events, error)) {
        if (error.rfind("script:", 0) != 0 || !events.empty()) __builtin_trap();
        return 0;
    }
    std::int64_t last = 0;
    for (const platform::ScriptEvent& e : events) {
        if (e.ms < last || e.a < 0 || e.a > 32767 || e.b < 0 || e.b > 32767 || e.line < 1)
            __builtin_trap();
        if ((e.kind == platform::ScriptEvent::press || e.kind == platform::ScriptEvent::release) &&
            e.a != 1 && e.a != 2)
            __builtin_trap();
        last = e.ms;
    }
    return 0;
}
