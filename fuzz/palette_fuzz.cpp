// Any bytes as a .pal, loaded over an entry range the input chooses (any int,
// cut to 0-255): entries outside the range keep their colour, levels missing
// from the stream are 0.
#include <cstdint>

#include "fuzz/fuzz_input.h"
#include "gfx/palette.h"
#include "res/memory_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in{data, size};
    const auto first = static_cast<std::int32_t>(in.u32());
    const auto last = static_cast<std::int32_t>(in.u32());
    Palette palette;
    palette.set_all(0x00010203);
    IFILE* stream = new IMEMFILE(in.data, static_cast<std::uint32_t>(in.size));
    delete palette.load_pal(stream, first, last);
    const int lo = first < 0 ? 0 : first, hi = last > 255 ? 255 : last;
    for (int i = 0; i < 256; ++i) {
        const Colour& c = palette.entries[std::size_t(i)];
        if (i < lo || i > hi) {
            if (c.blue != 3 || c.green != 2 || c.red != 1) fuzz::broken();
            continue;
        }
        auto level = [&](std::size_t k) { return k < in.size ? in.data[k] : 0; };
        const std::size_t at = std::size_t(3 * i);
        if (c.red != level(at) || c.green != level(at + 1) || c.blue != level(at + 2))
            fuzz::broken();
    }
    return 0;
}
