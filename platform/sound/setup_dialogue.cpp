/*
 * Lists the outputs numbered from 1 with "No sound" last, then asks until an answer parses: an
 * output gives its zero-based index, the last number gives setup_no_sound, and a blank line or end
 * of input gives setup_cancelled.
 */
#include "platform/sound/setup_dialogue.h"

#include <cstdlib>
#include <cstring>

namespace platform::sound {

namespace {

// One line of input, at most `size - 1` characters kept; the rest of a
// longer line is read and dropped.  False at the end of input.
bool read_line(std::FILE* in, char* line, std::size_t size) {
    if (!std::fgets(line, int(size), in)) return false;
    std::size_t n = std::strlen(line);
    if (n > 0 && line[n - 1] == '\n') {
        line[n - 1] = 0;
    } else {
        int c;
        // Reads up to the newline so that the dropped tail of a long line is not taken as the next
        // answer.
        while ((c = std::fgetc(in)) != EOF && c != '\n') {
        }
    }
    return true;
}

bool blank(const char* s) {
    for (; *s; ++s)
        if (*s != ' ' && *s != '\t' && *s != '\r') return false;
    return true;
}

} // namespace

int run_setup_dialogue(const std::vector<std::string>& outputs, std::FILE* in, std::FILE* out) {
    const int choices = int(outputs.size()) + 1;
    std::fputs("\nSound set-up\n\n", out);
    for (int i = 0; i < int(outputs.size()); ++i)
        std::fprintf(out, "  %d. %s\n", i + 1, outputs[std::size_t(i)].c_str());
    std::fprintf(out, "  %d. No sound\n\n", choices);
    for (;;) {
        std::fprintf(out, "Your choice (1-%d, empty line to cancel): ", choices);
        std::fflush(out);
        char line[64];
        if (!read_line(in, line, sizeof line)) {
            std::fputs("\n", out);
            return setup_cancelled;
        }
        if (blank(line)) return setup_cancelled;
        char* end = nullptr;
        long n = std::strtol(line, &end, 10);
        // With two outputs choices is 3: "3" gives setup_no_sound and " 2 " gives index 1, while
        // "2x" fails blank(end) and "abc" leaves end at line.
        if (end != line && blank(end) && n >= 1 && n <= choices)
            return n == choices ? setup_no_sound : int(n - 1);
        std::fprintf(out, "Please type a number from 1 to %d.\n", choices);
    }
}

} // namespace platform::sound
