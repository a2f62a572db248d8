// An IFILE over bytes held in memory.  A test and tool aid: loaders can be fed
// from bytes built on the spot, without an archive or a file.  The show itself
// reads only archive entries.
#pragma once

#include <cstdint>
#include <vector>

#include "res/ifile.h"

class IMEMFILE : public IFILE {
  public:
    explicit IMEMFILE(std::vector<std::uint8_t> bytes);
    IMEMFILE(const void* data, std::uint32_t n);

    // Copies the next bytes out; short only at the end of the data.
    std::uint32_t read(void* buffer, std::uint32_t n) override;
    ~IMEMFILE() override;
    // Drops the bytes: afterwards the stream delivers nothing.
    void close() override;
    // True as soon as the last byte has been delivered (as an archive entry).
    bool at_end() override;

    IMEMFILE(const IMEMFILE&) = delete;
    IMEMFILE& operator=(const IMEMFILE&) = delete;

    std::vector<std::uint8_t> bytes;
    std::uint32_t pos = 0;
    bool closed = false;
};
