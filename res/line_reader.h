// Buffers a stream 1 KB at a time and hands out bytes and lines; the text
// viewer's documents are read through it.
#pragma once

#include <cstdint>

#include "res/ifile.h"

class LineReader {
  public:
    static constexpr std::int32_t buffer_size = 1024;
    // A line buffer holds at most this many characters and a NUL.
    static constexpr std::int32_t line_length = 80;

    // Takes ownership of the stream and fills the buffer the first time.
    explicit LineReader(IFILE* stream);
    // Destroys the stream, which closes its file.
    ~LineReader();

    void refill();
    bool has_data() const { return 0 <= pos && pos <= last; }
    bool at_end() const { return !has_data(); }
    // The next byte without taking it; 0 when there is no data.
    std::uint8_t peek_byte() const;
    // Takes the next byte (0 when there is no data), refilling the buffer once
    // it is used up and the stream has more.
    std::uint8_t get_byte();
    // Reads one line into out (line_length + 1 bytes): '\r' dropped wherever it
    // stands, at most line_length characters, then every '\n' that follows.
    void read_line(char* out);

    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    IFILE* stream;
    std::uint8_t buffer[buffer_size];
    std::int32_t pos;
    std::int32_t last; // index of the last valid byte; -1 when the refill got none
};
