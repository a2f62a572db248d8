/*
 * Builds an array of trimmed lines by pulling from a LineReader until it reports no data, then
 * deletes the reader; the destructor frees each line and the array.
 */
#include "res/text_document.h"

#include <vector>

namespace {

bool is_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

char* trim_right(char* line) {
    char* p = line;
    while (*p != '\0')
        ++p;
    // Steps back onto the last character; an empty string stays at its start and nothing is
    // cleared.
    if (p != line) --p;
    while (p != line && is_space(*p))
        *p-- = '\0';
    return line;
}

TextDocument::TextDocument(LineReader* reader) {
    load(reader);
}

TextDocument::~TextDocument() {
    for (std::int32_t i = 0; i < count; ++i)
        delete[] lines[i];
    delete[] lines;
}

void TextDocument::load(LineReader* reader) {
    count = 0;
    std::vector<char*> collected;
    while (reader->has_data()) {
        char* line = new char[line_size];
        line[0] = '\0';
        reader->read_line(line);
        trim_right(line);
        // Only an empty last line is dropped: the one after a final CR LF.
        if (reader->has_data() || line[0] != '\0') {
            collected.push_back(line);
            ++count;
        } else {
            delete[] line;
        }
    }
    delete reader;
    // Allocated even for zero lines, so the destructor's delete[] always has an array to free.
    lines = new char*[collected.size()];
    for (std::size_t i = 0; i < collected.size(); ++i)
        lines[i] = collected[i];
}
