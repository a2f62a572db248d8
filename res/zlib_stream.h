// The stream through which every archive entry is read: it inflates the
// entry's zlib data straight into the caller's buffer, a 4 KB block of the
// archive file at a time, and never delivers more than the entry's size.
#pragma once

#include <cstdint>
#include <cstdio>
#include <zlib.h>

#include "res/ifile.h"

class IZLIBFILE : public IFILE {
  public:
    static constexpr std::uint32_t input_size = 4096;

    // Takes ownership of file, already positioned at the entry's first
    // compressed byte.  Only the archive creates these.
    IZLIBFILE(std::FILE* file, std::uint32_t size, std::uint32_t packed_size);
    std::uint32_t read(void* buffer, std::uint32_t n) override;
    ~IZLIBFILE() override;
    void close() override;
    // True as soon as the last of the size bytes has been delivered.
    bool at_end() override;

    // For checking tools: once every byte has been delivered, runs the zlib
    // stream through its trailer.  True when it ends right there with a good
    // checksum and within the packed size; false when it holds more data,
    // is damaged or runs out.  Afterwards every read returns 0.
    bool finish();

    IZLIBFILE(const IZLIBFILE&) = delete;
    IZLIBFILE& operator=(const IZLIBFILE&) = delete;

    z_stream zstream;
    unsigned char input[input_size];
    std::uint32_t packed_left;
    std::uint32_t size;
    std::FILE* file;

  private:
    void refill();
    std::uint32_t fault(std::uint32_t produced);
};
