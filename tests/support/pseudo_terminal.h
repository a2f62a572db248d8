// A pseudo-terminal for a child that must see a terminal on its standard
// input (and output): the test holds the master side, reads what the child
// writes and types its answers.  Raw mode: no echo, no line-end translation.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace qvtest {

class PseudoTerminal {
  public:
    PseudoTerminal() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        const char* name = ptsname(master_);
        if (name == nullptr) return;
        termios mode{};
        if (tcgetattr(master_, &mode) != 0) return;
        cfmakeraw(&mode);
        if (tcsetattr(master_, TCSANOW, &mode) != 0) return;
        slave_path_ = name;
    }
    ~PseudoTerminal() {
        if (master_ >= 0) close(master_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // What the child opens as its terminal; "" when none could be made.
    const std::string& slave_path() const { return slave_path_; }

    // Everything the child has written so far.
    const std::string& seen() const { return seen_; }

    // Reads until what the child wrote holds `text` after `from`, or
    // `limit` passes; false then.
    bool wait_for(const std::string& text, std::size_t from, std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (seen_.find(text, from) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, int(left.count())) <= 0) continue;
            char buffer[4096];
            const ssize_t n = read(master_, buffer, sizeof buffer);
            // EIO: the child closed its side.
            if (n <= 0) return seen_.find(text, from) != std::string::npos;
            seen_.append(buffer, std::size_t(n));
        }
        return true;
    }

    bool type(const std::string& text) {
        return write(master_, text.data(), text.size()) == ssize_t(text.size());
    }

  private:
    int master_ = -1;
    std::string slave_path_;
    std::string seen_;
};

} // namespace qvtest
