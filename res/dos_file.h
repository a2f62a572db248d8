// Streams over plain files on disk: IDOSIFILE reads one, IDOSOFILE writes one
// (the writing direction of images and sprite sets).
#pragma once

#include <cstdint>
#include <cstdio>

#include "res/ifile.h"

class IDOSIFILE : public IFILE {
  public:
    // Opens path for binary reading; a file that cannot be opened ends the
    // program with "\nERROR: Unable to open %s \n\n" and status 255.
    explicit IDOSIFILE(const char* path);
    std::uint32_t read(void* buffer, std::uint32_t n) override;
    ~IDOSIFILE() override;
    void close() override;
    // The end-of-file indicator: true only once a read has tried to pass the end.
    bool at_end() override;

    IDOSIFILE(const IDOSIFILE&) = delete;
    IDOSIFILE& operator=(const IDOSIFILE&) = delete;

    std::FILE* file = nullptr;
};

// Not an IFILE.  Slot order: destructor, write, close.
class IDOSOFILE {
  public:
    // Opens path for binary writing (created or emptied); a file that cannot be
    // opened ends the program with "\nERROR: Unable to open %s \n\n" and status 255.
    explicit IDOSOFILE(const char* path);
    virtual ~IDOSOFILE();
    // Writes the n bytes; a short write ends the program with
    // "IDOSOFILE:WRITE ERROR\n" and status 1.
    virtual void write(const void* buffer, std::uint32_t n);
    // Closes the file; a failure to flush its last bytes is a write error too.
    virtual void close();

    IDOSOFILE(const IDOSOFILE&) = delete;
    IDOSOFILE& operator=(const IDOSOFILE&) = delete;

    std::FILE* file = nullptr;
};
