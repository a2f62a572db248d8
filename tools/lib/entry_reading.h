// Reading archive entries for the tool: every entry inflated through the
// show's own compressed stream, its byte count and trailer checked, and its
// name made safe to print.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "res/resource_file.h"

namespace qvtools {

// Where an entry's bytes go as they inflate; false when they cannot be taken.
struct Sink {
    virtual ~Sink() = default;
    virtual bool put(const std::uint8_t* data, std::uint32_t n) = 0;
};

struct FdSink : Sink {
    int fd;
    explicit FdSink(int fd_) : fd(fd_) {}
    bool put(const std::uint8_t* data, std::uint32_t n) override;
};

struct NullSink : Sink {
    bool put(const std::uint8_t*, std::uint32_t) override { return true; }
};

struct VectorSink : Sink {
    std::vector<std::uint8_t> bytes;
    bool put(const std::uint8_t* data, std::uint32_t n) override {
        bytes.insert(bytes.end(), data, data + n);
        return true;
    }
};

// A name from the archive, safe to print and to parse in a listing.
std::string shown(const char* name);

// Why an entry name may not become a file name inside a folder (empty, ".",
// holding '/', '\' or ".."), or null.  extract refuses such entries, so pack
// refuses such names.
const char* unsafe_file_name(const char* name);

enum class Inflated { good, short_read, damaged_end, write_failed, no_stream };

// Inflates entry `index` (< archive.count) into sink; `produced` gets the
// byte count.
Inflated inflate_entry(const IRESFILE& archive, std::uint32_t index, Sink& sink,
                       std::uint64_t& produced);

// One line about the outcome, naming the entry.
std::string describe(const IRESFILE& archive, std::uint32_t index, Inflated result,
                     std::uint64_t produced);

} // namespace qvtools
