// Any bytes as a headerless 320x200 picture, and as the dissolve's mask: the
// picture is always whole (missing bytes 0) and the mask's lists together
// name every pixel exactly once.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "gfx/bitmap.h"
#include "res/memory_stream.h"
#include "ui/dissolve.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bitmap picture(320, 200);
    if (picture.pixel_count != 64000) return 0;
    IFILE* stream = new IMEMFILE(data, static_cast<std::uint32_t>(size));
    delete load_raw(picture, stream);
    static const std::uint8_t zeros[64000] = {};
    const std::size_t given = size < 64000 ? size : 64000;
    if (std::memcmp(picture.pixels.get(), data, given) != 0 ||
        std::memcmp(picture.pixels.get() + given, zeros, 64000 - given) != 0)
        fuzz::broken();

    const auto table = make_wipe_table(picture.pixels.get());
    if (!table) return 0;
    std::vector<std::uint8_t> seen(64000, 0);
    for (const WipeList& list : table->lists)
        for (std::uint32_t k = 0; k < list.count; ++k) {
            const std::uint32_t at = list.offsets[k];
            if (at >= 64000 || seen[at]++ != 0) fuzz::broken();
        }
    for (std::uint8_t s : seen)
        if (s != 1) fuzz::broken();
    return 0;
}
