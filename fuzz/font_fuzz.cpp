// Any bytes as a font and a line of text drawn with it into a 320x200 page.
// Layout: pen x and y (2 bytes each, signed), the text's length (1 byte), the
// text, then the .fnt bytes.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_input.h"
#include "gfx/bitmap.h"
#include "gfx/font.h"
#include "res/memory_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in{data, size};
    const auto x = std::int16_t(in.u16());
    const auto y = std::int16_t(in.u16());
    const fuzz::Input text_bytes = in.take(in.u8());
    const std::string text(reinterpret_cast<const char*>(text_bytes.data), text_bytes.size);
    IMEMFILE stream(in.data, static_cast<std::uint32_t>(in.size));
    const Font font(stream);
    if (font.glyph_count != font.glyphs.count) fuzz::broken();
    Bitmap page(320, 200);
    font.draw_text(text.c_str(), page, x, y);
    font.draw_text(text.c_str(), page, 318, 198);
    return 0;
}
