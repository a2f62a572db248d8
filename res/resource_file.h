// The resource archive: zlib-compressed entries, and at the end of the file a
// directory of 31-byte records followed by their count.  Read once at
// construction; afterwards it answers "give me a stream for this name".
#pragma once

#include <cstdint>
#include <cstdio>

#include "res/ifile.h"

class IZLIBFILE;

// One directory record in memory.  The fields are in a different order from
// the record on disk (offset is third there), so records are read field by
// field.
struct ResEntry {
    char name[15];
    std::uint32_t offset;
    std::uint32_t size;
    std::uint32_t packed_size;
    std::uint32_t aux; // carried with the entry, never interpreted
};

// Slot order: open, is_open, destructor.
class IRESFILE {
  public:
    // A directory record on disk: the name (NUL-terminated, name_field bytes),
    // then four little-endian 32-bit fields at these byte offsets.  The
    // archive writer lays records out by the same names.
    static constexpr std::uint32_t name_field = 15;
    static constexpr std::uint32_t size_at = 15;
    static constexpr std::uint32_t packed_size_at = 19;
    static constexpr std::uint32_t offset_at = 23;
    static constexpr std::uint32_t aux_at = 27;
    static constexpr std::uint32_t record_size = 31;
    static_assert(size_at == name_field && aux_at + 4 == record_size);
    static constexpr std::uint32_t file_name_size = 255;

    // Never fails.  A file that cannot be opened gives an archive without
    // entries, silently; a damaged directory does too, after one line on
    // standard error naming the file and the damage.
    explicit IRESFILE(const char* file_name);

    // A new stream over the named entry (names compare without regard to the
    // case of A-Z; the first match in directory order wins), owned by the
    // caller.  A name not in the directory ends the program with
    // "Unable to open '%s' in ressources !\n" and status 1.
    virtual IFILE* open(const char* name);
    virtual bool is_open();
    virtual ~IRESFILE();

    // The index of the first entry whose name matches, or -1.
    std::int64_t find(const char* name) const;
    // A new stream over directory entry `index` (< count), owned by the
    // caller; the archive tool reads every entry, shadowed ones included,
    // through this.  Returns null, after a line on standard error, when the
    // archive file cannot be opened again or positioned.
    IZLIBFILE* open_entry(std::uint32_t index) const;

    IRESFILE(const IRESFILE&) = delete;
    IRESFILE& operator=(const IRESFILE&) = delete;

    char file_name[file_name_size] = {};
    bool opened = false;
    std::FILE* file = nullptr;
    std::uint32_t count = 0;
    ResEntry* directory = nullptr;
    // The file opened but its directory did not hold together; count is 0.
    bool damaged = false;

  private:
    bool read_directory(long file_size);
    void reject(const char* what, ...) __attribute__((format(printf, 2, 3)));
};

// stricmp with only the letters A-Z folded: the same length and every byte
// equal after folding (platform/files/name_compare.h's comparison, for C strings).
bool names_equal(const char* a, const char* b);
