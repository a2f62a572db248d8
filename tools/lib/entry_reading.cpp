/*
 * Provides the tool's ways of reading entries: a sink that writes to a file descriptor, a
 * printable form of archive names, a test that a name can become a file in a folder, and
 * inflate_entry. inflate_entry streams one entry in 64 KiB blocks into any Sink and sorts the
 * outcome into an Inflated value. describe turns that value into one line.
 */
#include "tools/lib/entry_reading.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

#include "res/zlib_stream.h"

namespace qvtools {

bool FdSink::put(const std::uint8_t* data, std::uint32_t n) {
    // write may take fewer bytes than asked, so the loop advances past what it took until all n
    // are written.
    while (n > 0) {
        ssize_t w = ::write(fd, data, n);
        // An interrupted write is retried; a zero count or any other error ends with false and
        // leaves errno from the write.
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= static_cast<std::uint32_t>(w);
    }
    return true;
}

std::string shown(const char* name) {
    std::string out;
    for (const char* p = name; *p != '\0'; ++p) {
        auto c = static_cast<unsigned char>(*p);
        // Only printable ASCII other than space and backslash passes. Escaping the backslash
        // itself keeps "\x" in output unambiguous: "a\b" prints as a\x5cb, and a space as \x20.
        if (c > 32 && c < 127 && c != '\\') {
            out += *p;
        } else {
            // Room for the four characters of \xNN and the terminator.
            char esc[5];
            std::snprintf(esc, sizeof esc, "\\x%02x", c);
            out += esc;
        }
    }
    return out;
}

const char* unsafe_file_name(const char* name) {
    if (name[0] == '\0') return "empty name";
    if (std::strcmp(name, ".") == 0) return "name of the folder itself";
    if (std::strchr(name, '/') != nullptr || std::strchr(name, '\\') != nullptr)
        return "name holds a path separator";
    // Any "..", so "a..b" is refused as well.
    if (std::strstr(name, "..") != nullptr) return "name holds '..'";
    return nullptr;
}

Inflated inflate_entry(const IRESFILE& archive, std::uint32_t index, Sink& sink,
                       std::uint64_t& produced) {
    // Reset first so the count is 0 when no stream opens.
    produced = 0;
    // The stream is owned here and deleted on every return.
    std::unique_ptr<IZLIBFILE> stream(archive.open_entry(index));
    if (!stream) return Inflated::no_stream;
    std::vector<std::uint8_t> block(1 << 16);
    for (;;) {
        std::uint32_t got = stream->read(block.data(), std::uint32_t(block.size()));
        produced += got;
        if (got > 0 && !sink.put(block.data(), got)) return Inflated::write_failed;
        // A short read is the end or a fault; reading on would repeat the fault.
        if (got < block.size()) break;
    }
    // Any count other than the directory's size, above or below, is short_read; only an exact
    // count goes on to finish, and a failed finish is damaged_end.
    if (produced != archive.directory[index].size) return Inflated::short_read;
    return stream->finish() ? Inflated::good : Inflated::damaged_end;
}

std::string describe(const IRESFILE& archive, std::uint32_t index, Inflated result,
                     std::uint64_t produced) {
    const ResEntry& e = archive.directory[index];
    std::string what = "entry '" + shown(e.name) + "'";
    switch (result) {
    case Inflated::good:
        return what + " is good";
    case Inflated::short_read:
        return what + " inflates to " + std::to_string(produced) + " of its " +
               std::to_string(e.size) + " bytes";
    case Inflated::damaged_end:
        return what + " holds more data than its " + std::to_string(e.size) +
               " bytes, or a bad checksum";
    case Inflated::write_failed:
        return what + ": cannot write its bytes: " + std::strerror(errno);
    case Inflated::no_stream:
        return what + " cannot be opened";
    }
    // Reached only for a value outside the enum.
    return what;
}

} // namespace qvtools
