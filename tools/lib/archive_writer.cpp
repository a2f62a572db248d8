/*
 * Collects archive entries in memory and lays them out only when asked: add compresses an entry's
 * bytes and passes them to add_packed, which checks the name and the 32-bit size limit and keeps a
 * running total of entry data. build writes every entry's data in the order added, then one
 * fixed-size directory record per entry holding offsets taken during the data pass, then the entry
 * count. write_file writes what build returns to a temporary file and renames it onto the path.
 */
#include "tools/lib/archive_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <zlib.h>

#include "res/resource_file.h"

namespace qvtools {

namespace {

// The directory record as the show's reader takes it apart.
constexpr std::size_t name_field = IRESFILE::name_field;
constexpr std::size_t record_size = IRESFILE::record_size;

// Lowest byte first: 0x01020304 is stored as 04 03 02 01.
void store_u32le(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

} // namespace

// compressBound gives room for the worst case; compress2 then lowers packed_size to what it wrote.
// Even empty input makes a stream with a header and checksum, so an empty result means only
// failure, and add treats it as one.
Bytes zlib_compress(const Bytes& data, int level) {
    uLongf packed_size = compressBound(static_cast<uLong>(data.size()));
    Bytes packed(packed_size);
    int status =
        compress2(packed.data(), &packed_size, data.data(), static_cast<uLong>(data.size()), level);
    if (status != Z_OK) return {};
    packed.resize(packed_size);
    return packed;
}

void put_u32le(Bytes& out, std::uint32_t v) {
    std::uint8_t bytes[4];
    store_u32le(bytes, v);
    out.insert(out.end(), bytes, bytes + 4);
}

std::string check_entry_name(const std::string& name) {
    if (name.empty()) return "an entry name cannot be empty";
    // The name must leave room for a NUL in the field, which the zero-filled record in build
    // supplies.
    if (name.size() >= name_field)
        return "entry name '" + name + "' is longer than " + std::to_string(name_field - 1) +
               " characters";
    if (name.find('\0') != std::string::npos) return "an entry name cannot hold a NUL byte";
    return {};
}

bool ArchiveWriter::add(const std::string& name, const Bytes& bytes, std::uint32_t aux,
                        std::string& error) {
    // Checked before compressing, since the directory holds the uncompressed size in 32 bits.
    if (bytes.size() > UINT32_MAX) {
        error = "entry '" + name + "' is larger than 4 GB";
        return false;
    }
    Bytes packed = zlib_compress(bytes);
    if (packed.empty()) {
        error = "cannot compress entry '" + name + "'";
        return false;
    }
    return add_packed(name, std::move(packed), static_cast<std::uint32_t>(bytes.size()), aux,
                      error);
}

bool ArchiveWriter::add_packed(const std::string& name, Bytes packed, std::uint32_t size,
                               std::uint32_t aux, std::string& error) {
    error = check_entry_name(name);
    if (!error.empty()) return false;
    // Offsets are 32-bit and the directory must follow the data in the same file.
    std::uint64_t data_end = data_bytes_ + packed.size();
    // The whole file must fit: data so far plus this entry, one record for each entry including
    // this one, and the 4-byte count.
    if (data_end + record_size * (entries_.size() + 1) + 4 > UINT32_MAX) {
        error = "the archive would be larger than 4 GB";
        return false;
    }
    // Updated only once every check has passed, so a refused entry leaves the writer as it was.
    data_bytes_ = data_end;
    entries_.push_back(ArchiveEntry{name, std::move(packed), size, aux});
    return true;
}

Bytes ArchiveWriter::build() const {
    Bytes out;
    out.reserve(data_bytes_ + record_size * entries_.size() + 4);
    std::vector<std::uint32_t> offsets;
    for (const ArchiveEntry& e : entries_) {
        // Each offset is the data written before the entry: packed sizes of 10 and 20 give offsets
        // 0 and 10, and the directory starts at 30.
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        out.insert(out.end(), e.packed.begin(), e.packed.end());
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const ArchiveEntry& e = entries_[i];
        // Zero-filled, so the name's unused bytes, and at least one NUL after it, are zero.
        std::uint8_t record[record_size] = {};
        std::memcpy(record, e.name.data(), e.name.size());
        store_u32le(record + IRESFILE::size_at, e.size);
        store_u32le(record + IRESFILE::packed_size_at, static_cast<std::uint32_t>(e.packed.size()));
        store_u32le(record + IRESFILE::offset_at, offsets[i]);
        store_u32le(record + IRESFILE::aux_at, e.aux);
        out.insert(out.end(), record, record + record_size);
    }
    // The count goes last, at the file's end.
    put_u32le(out, static_cast<std::uint32_t>(entries_.size()));
    return out;
}

bool ArchiveWriter::write_file(const std::string& path, std::string& error) const {
    Bytes bytes = build();
    std::string temporary = path + ".part";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (f == nullptr) {
        error = "cannot create '" + temporary + "': " + std::strerror(errno);
        return false;
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose can fail while flushing buffered data, so its result counts toward success.
    written = std::fclose(f) == 0 && written;
    std::error_code ec;
    if (written) std::filesystem::rename(temporary, path, ec);
    if (!written || ec) {
        error = "cannot write '" + path + "'" + (ec ? ": " + ec.message() : "");
        // The temporary is removed on any failure; the message was built before ec is reused here.
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

} // namespace qvtools
