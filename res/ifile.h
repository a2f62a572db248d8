// The input byte stream every loader reads from.
//
// read() places up to n bytes at buffer and returns how many it placed; fewer
// than n means the end of the data or an error, 0 means nothing more came.
// at_end() may report late (a plain file only after a read went past its end),
// so readers also stop on a read that delivers 0.  close() releases the
// underlying file; a stream without a file delivers nothing.  There is no seek.
#pragma once

#include <cstdint>

class IFILE {
  public:
    virtual std::uint32_t read(void* buffer, std::uint32_t n) = 0;
    virtual ~IFILE() = default;
    virtual void close() = 0;
    virtual bool at_end() = 0;
};
