#include "res/dos_file.h"

#include "platform/machine/process.h"

namespace {

[[noreturn]] void unable_to_open(const char* path) {
    std::printf("\nERROR: Unable to open %s \n\n", path);
    platform::program_exit(255);
}

} // namespace

IDOSIFILE::IDOSIFILE(const char* path) {
    file = std::fopen(path, "rb");
    if (file == nullptr) unable_to_open(path);
}

std::uint32_t IDOSIFILE::read(void* buffer, std::uint32_t n) {
    if (file == nullptr) return 0;
    auto* out = static_cast<unsigned char*>(buffer);
    std::uint32_t got = 0;
    // fread may stop short of n without reaching the end (a pipe, a signal):
    // keep going until the end-of-file indicator or a call that yields nothing.
    while (got < n) {
        std::size_t step = std::fread(out + got, 1, n - got, file);
        got += static_cast<std::uint32_t>(step);
        if (step == 0 || std::feof(file)) break;
    }
    return got;
}

IDOSIFILE::~IDOSIFILE() {
    close();
}

void IDOSIFILE::close() {
    if (file == nullptr) return;
    std::fclose(file);
    file = nullptr;
}

bool IDOSIFILE::at_end() {
    return file == nullptr || std::feof(file) != 0;
}

IDOSOFILE::IDOSOFILE(const char* path) {
    file = std::fopen(path, "wb");
    if (file == nullptr) unable_to_open(path);
}

IDOSOFILE::~IDOSOFILE() {
    close();
}

void IDOSOFILE::write(const void* buffer, std::uint32_t n) {
    if (file == nullptr) return;
    if (std::fwrite(buffer, 1, n, file) != n) {
        // A lost write must not end the run as a success.
        std::printf("IDOSOFILE:WRITE ERROR\n");
        platform::program_exit(1);
    }
}

void IDOSOFILE::close() {
    if (file == nullptr) return;
    std::FILE* f = file;
    file = nullptr;
    // Buffered bytes reach the disk only here: a failure now is a lost write too.
    if (std::fclose(f) != 0) {
        std::printf("IDOSOFILE:WRITE ERROR\n");
        platform::program_exit(1);
    }
}
