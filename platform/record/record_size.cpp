// The recording's picture size, read from the command line.  Apart from the
// recorder itself so that a build without FFmpeg (the web build) still reads
// the host's options the same way.
#include "platform/record/recorder.h"

namespace platform {

namespace {

constexpr int min_side = 16;
constexpr int max_side = 8192;

bool parse_side(const std::string& text, int& out) {
    if (text.empty() || text.size() > 5) return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

} // namespace

bool valid_record_size(const RecordSize& size) {
    return size.width >= min_side && size.height >= min_side && size.width <= max_side &&
           size.height <= max_side && size.width % 2 == 0 && size.height % 2 == 0;
}

bool parse_record_size(const std::string& text, RecordSize& out, std::string& error) {
    const std::size_t x = text.find_first_of("xX");
    int w = 0, h = 0;
    if (x == std::string::npos || !parse_side(text.substr(0, x), w) ||
        !parse_side(text.substr(x + 1), h) || !valid_record_size(RecordSize{w, h})) {
        error = "--record-size: expected WIDTHxHEIGHT, even numbers from 16 to 8192, not '" + text +
                "'";
        return false;
    }
    out.width = w;
    out.height = h;
    return true;
}

} // namespace platform
