/*
 * Opens a resource archive, checks and loads the directory at its end, and hands out inflating
 * streams for its entries. The constructor opens the file, measures it and calls read_directory,
 * which takes the entry count from the last four bytes and reads the records just before them. Any
 * record that does not fit the file drops the whole directory and marks the archive damaged.
 * Lookup folds case through names_equal and takes the first match. Each entry stream reopens the
 * archive by its stored name, so it gets its own handle.
 */
#include "res/resource_file.h"

#include <cstdarg>
#include <cstring>
#include <new>

#include "platform/files/name_compare.h"
#include "platform/machine/process.h"
#include "res/zlib_stream.h"

namespace {

// Assembles four bytes least significant first: 01 02 00 00 gives 513.
std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// A name from the file, made safe to print on a terminal.
void printable(const char* name, char (&out)[IRESFILE::name_field]) {
    std::size_t i = 0;
    // Stops one short of the buffer to leave room for the terminator, so at most 14 characters are
    // kept, and bytes outside 32-126 become '?'.
    for (; name[i] != '\0' && i + 1 < sizeof out; ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        out[i] = c >= 32 && c < 127 ? name[i] : '?';
    }
    out[i] = '\0';
}

} // namespace

bool names_equal(const char* a, const char* b) {
    return platform::names_equal_folded(a, b);
}

IRESFILE::IRESFILE(const char* name) {
    if (std::strlen(name) >= file_name_size) {
        // Every entry stream opens the name again: a shortened name would be
        // another file.
        std::fprintf(stderr, "IRESFILE:%s: file name longer than %u characters\n", name,
                     file_name_size - 1);
        return;
    }
    // On a failed open the name is not stored, and is_open reports false.
    file = std::fopen(name, "rb");
    opened = file != nullptr;
    if (!opened) return;
    std::strcpy(file_name, name);
    long file_size = -1;
    // file_size gets ftell's result only if the seek succeeded; otherwise -1 reaches
    // read_directory, which rejects it.
    if (std::fseek(file, 0, SEEK_END) == 0) file_size = std::ftell(file);
    if (!read_directory(file_size)) {
        // A partly read directory is dropped whole, so count and directory agree: either every
        // record passed its checks or none is kept.
        delete[] directory;
        directory = nullptr;
        count = 0;
        damaged = true;
    }
}

void IRESFILE::reject(const char* what, ...) {
    std::fprintf(stderr, "IRESFILE:%s: ", file_name);
    va_list args;
    va_start(args, what);
    std::vfprintf(stderr, what, args);
    va_end(args);
    std::fputc('\n', stderr);
}

// Every size and position is checked against the file before it is used, so
// a damaged directory costs no read outside the file and no allocation sized
// from a count the file cannot hold.
bool IRESFILE::read_directory(long file_size) {
    if (file_size < 0) {
        reject("cannot find the size of the file");
        return false;
    }
    if (file_size < 4) {
        reject("file of %ld bytes is too short for the 4-byte entry count", file_size);
        return false;
    }
    unsigned char field[4];
    if (std::fseek(file, file_size - 4, SEEK_SET) != 0 || std::fread(field, 1, 4, file) != 4) {
        reject("cannot read the entry count");
        return false;
    }
    std::uint32_t n = le32(field);
    // Computed in 64 bits: 31 times the largest 32-bit count stays below 2^37, so a huge count
    // cannot wrap and slip past the size test.
    std::uint64_t directory_bytes = std::uint64_t{record_size} * n;
    if (directory_bytes + 4 > static_cast<std::uint64_t>(file_size)) {
        reject("directory of %u entries does not fit in a file of %ld bytes", n, file_size);
        return false;
    }
    // Example: a 1000-byte file with count 3 has 93 directory bytes starting at 903, and every
    // entry's data must end at or before 903.
    long directory_start = file_size - 4 - static_cast<long>(directory_bytes);
    if (std::fseek(file, directory_start, SEEK_SET) != 0) {
        reject("cannot seek to the directory");
        return false;
    }
    // Allocated only after the size test, so n is at most a 31st of the file size.
    directory = new (std::nothrow) ResEntry[n];
    if (directory == nullptr) {
        reject("no memory for a directory of %u entries", n);
        return false;
    }
    count = n;
    for (std::uint32_t i = 0; i < n; ++i) {
        unsigned char record[record_size];
        if (std::fread(record, 1, record_size, file) != record_size) {
            reject("cannot read directory record %u", i);
            return false;
        }
        // A NUL within the 15 name bytes lets find and printable treat the copied name as a C
        // string without reading past it.
        if (std::memchr(record, 0, name_field) == nullptr) {
            reject("entry %u has a name without an end in its %u bytes", i, name_field);
            return false;
        }
        ResEntry& e = directory[i];
        std::memcpy(e.name, record, name_field);
        e.size = le32(record + size_at);
        e.packed_size = le32(record + packed_size_at);
        e.offset = le32(record + offset_at);
        e.aux = le32(record + aux_at);
        // The sum is taken in 64 bits so a large offset plus size cannot wrap below the limit.
        if (std::uint64_t{e.offset} + e.packed_size > static_cast<std::uint64_t>(directory_start)) {
            char shown[name_field];
            printable(e.name, shown);
            reject("entry %u ('%s') has data at %u+%u, beyond the directory at %ld", i, shown,
                   e.offset, e.packed_size, directory_start);
            return false;
        }
    }
    return true;
}

IRESFILE::~IRESFILE() {
    // An archive that never opened owns nothing; a damaged one holds a null directory, which
    // delete[] accepts.
    if (!opened) return;
    delete[] directory;
    std::fclose(file);
}

bool IRESFILE::is_open() {
    return opened;
}

std::int64_t IRESFILE::find(const char* name) const {
    // Linear scan in directory order; the 64-bit result holds every 32-bit index as well as -1.
    for (std::uint32_t i = 0; i < count; ++i)
        if (names_equal(directory[i].name, name)) return i;
    return -1;
}

IZLIBFILE* IRESFILE::open_entry(std::uint32_t index) const {
    const ResEntry& e = directory[index];
    // A fresh handle per stream keeps each stream's position apart from the archive's own file.
    std::FILE* f = std::fopen(file_name, "rb");
    if (f == nullptr || std::fseek(f, static_cast<long>(e.offset), SEEK_SET) != 0) {
        if (f != nullptr) std::fclose(f);
        std::fprintf(stderr, "IRESFILE:%s: cannot open the file again for entry %u\n", file_name,
                     index);
        return nullptr;
    }
    // The stream takes f; only when its allocation fails is f closed here and null returned.
    auto* stream = new (std::nothrow) IZLIBFILE(f, e.size, e.packed_size);
    if (stream == nullptr) {
        std::fclose(f);
        std::fprintf(stderr, "IRESFILE:%s: no memory for a stream over entry %u\n", file_name,
                     index);
    }
    return stream;
}

IFILE* IRESFILE::open(const char* name) {
    std::int64_t index = find(name);
    if (index < 0) {
        // A failure: the run must not end as a success.
        std::printf("Unable to open '%s' in ressources !\n", name);
        platform::program_exit(1);
    }
    // A failing open_entry also ends the program, so open never returns null.
    IFILE* stream = open_entry(static_cast<std::uint32_t>(index));
    if (stream == nullptr) platform::program_exit(1);
    return stream;
}
