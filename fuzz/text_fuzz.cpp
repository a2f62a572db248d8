// Any bytes as a text entry: lines stay within their 81-byte buffers.
#include <cstdint>
#include <cstring>

#include "res/memory_stream.h"
#include "res/text_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TextDocument doc(new LineReader(new IMEMFILE(data, static_cast<std::uint32_t>(size))));
    for (std::int32_t i = 0; i < doc.count; ++i)
        if (std::strlen(doc.lines[i]) > 80) __builtin_trap();
    return 0;
}
