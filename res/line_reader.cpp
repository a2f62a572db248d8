/*
 * Reads a stream through a 1 KB buffer, where pos is the next byte and last is the final valid
 * one. get_byte refills eagerly, so has_data never touches the stream.
 */
#include "res/line_reader.h"

LineReader::LineReader(IFILE* stream_) : stream(stream_), buffer(), pos(0), last(-1) {
    refill();
}

LineReader::~LineReader() {
    delete stream;
}

void LineReader::refill() {
    pos = 0;
    // A read of 0 bytes sets last to -1, which makes has_data false.
    last = static_cast<std::int32_t>(stream->read(buffer, buffer_size)) - 1;
}

std::uint8_t LineReader::peek_byte() const {
    return has_data() ? buffer[pos] : 0;
}

std::uint8_t LineReader::get_byte() {
    if (!has_data()) return 0;
    std::uint8_t b = buffer[pos++];
    // Keep the next byte in the buffer while any remain, so has_data and
    // peek_byte never need the stream.
    if (pos > last && !stream->at_end()) refill();
    return b;
}

void LineReader::read_line(char* out) {
    std::int32_t stored = 0;
    while (has_data() && peek_byte() != '\n') {
        if (peek_byte() == '\r') {
            get_byte();
        } else if (stored == line_length) {
            break;
        } else {
            out[stored++] = static_cast<char>(get_byte());
        }
    }
    out[stored] = '\0';
    while (has_data() && peek_byte() == '\n')
        get_byte();
}
