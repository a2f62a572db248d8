// Writing a file into a folder the tools' way: the bytes go into a fresh
// file of our own under a name nobody can guess (opened with O_EXCL, so never
// through a link planted there), which then takes the final name.  A write
// that fails leaves what stood under the name as it was, and no half file.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/files/png_file.h"

namespace qvtools {

// New files get the mode the umask leaves of read and write for everyone,
// as any program's files do.
constexpr mode_t new_file_mode = 0666;

// Creates a new, empty file of our own in `dir` (its path in `path`); the
// open descriptor, or -1 with errno set.
int create_temporary_in(const std::string& dir, std::string& path);

// dir/name holds `bytes` afterwards; false with the reason in error.
bool replace_file_in(const std::string& dir, const std::string& name,
                     const std::vector<std::uint8_t>& bytes, std::string& error);

// dir/name holds the PNG afterwards; false with the reason in error.
bool write_png_in(const std::string& dir, const std::string& name, const platform::IndexedPng& png,
                  std::string& error);

} // namespace qvtools
