// Builds resource archives: each entry's bytes zlib-compressed one after the
// other, then the directory of 31-byte records, then their count.  Used by
// `qvres pack`, the content build and the tests (which also store entries
// whose bytes or sizes are deliberately wrong).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvtools {

using Bytes = std::vector<std::uint8_t>;

// A complete zlib stream (RFC 1950) of data, at the given zlib level.
Bytes zlib_compress(const Bytes& data, int level = 9);

// Appends v to out, little-endian.
void put_u32le(Bytes& out, std::uint32_t v);

// A name the archive can store: 1 to 14 bytes, no NUL.  Returns an empty
// string when it can, otherwise why not.
std::string check_entry_name(const std::string& name);

struct ArchiveEntry {
    std::string name;   // 1 to 14 bytes
    Bytes packed;       // the bytes stored for the entry, as they are
    std::uint32_t size; // the uncompressed size the directory declares
    std::uint32_t aux;  // carried, never interpreted by the reader
};

class ArchiveWriter {
  public:
    // Compresses bytes and appends an entry.  False, with the reason in
    // error, when the name cannot be stored or the entry would not fit.
    bool add(const std::string& name, const Bytes& bytes, std::uint32_t aux, std::string& error);
    // Appends an entry stored exactly as given: packed bytes and declared size
    // need not agree (tests build damaged entries this way).
    bool add_packed(const std::string& name, Bytes packed, std::uint32_t size, std::uint32_t aux,
                    std::string& error);

    const std::vector<ArchiveEntry>& entries() const { return entries_; }

    // The whole archive: entry data in the order added, directory, count.
    Bytes build() const;
    // Writes build() to path through a temporary file beside it, so that a
    // failed write never leaves a half archive under the name.
    bool write_file(const std::string& path, std::string& error) const;

  private:
    std::vector<ArchiveEntry> entries_;
    std::uint64_t data_bytes_ = 0;
};

} // namespace qvtools
