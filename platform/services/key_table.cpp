/*
 * Looks a key name up in the shared named-key table by the window's or the page's spelling. A page
 * also gets a single printable character as its own code.
 */
#include "platform/services/key_table.h"

#include <cstring>

namespace platform {

std::uint16_t window_key_code(const char* name) {
    for (const NamedKey& k : named_keys)
        if (std::strcmp(k.window_name, name) == 0) return k.code;
    return 0;
}

std::uint16_t page_key_code(const char* name) {
    for (const NamedKey& k : named_keys)
        if (std::strcmp(k.page_name, name) == 0) return k.code;
    const auto c = static_cast<unsigned char>(name[0]);
    return name[0] != '\0' && name[1] == '\0' && printable_key(c) ? std::uint16_t(c) : 0;
}

} // namespace platform
