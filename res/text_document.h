// A text entry as the viewer shows it: trimmed lines of at most 80
// characters, in file order.
#pragma once

#include <cstdint>

#include "res/line_reader.h"

// Removes trailing white space (9-13 and 32) in place, never looking at the
// first character: a blank line keeps one, leading white space stays.
char* trim_right(char* line);

class TextDocument {
  public:
    static constexpr std::int32_t line_size = LineReader::line_length + 1;

    // Reads every line and destroys the reader (and with it its stream and
    // file) before returning.
    explicit TextDocument(LineReader* reader);
    ~TextDocument();

    TextDocument(const TextDocument&) = delete;
    TextDocument& operator=(const TextDocument&) = delete;

    char** lines = nullptr;
    std::int32_t count = 0;

  private:
    void load(LineReader* reader);
};
