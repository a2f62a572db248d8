/*
 * Writes a file into a folder by creating a temporary file under a random name, filling it, and
 * renaming it onto the final name. replace_file_in writes the bytes itself through an FdSink.
 * write_png_in closes the new descriptor and lets the PNG writer reopen the path. Both finish in
 * take_name, and each failing path removes the temporary, so only a complete file ever takes the
 * final name.
 */
#include "tools/lib/file_output.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <unistd.h>

#include "tools/lib/entry_reading.h"

namespace qvtools {

int create_temporary_in(const std::string& dir, std::string& path) {
    // One generator, seeded once per process, gives each call a new number. A name that already
    // exists (EEXIST) just draws another number, for up to 100 attempts.
    static std::mt19937_64 pick{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = dir + "/.qvres-part." + std::to_string(pick());
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              new_file_mode);
        // An error other than EEXIST would not go away under another name, so it is returned at
        // once with errno as open left it.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    // Reached only after 100 clashes in a row; errno still holds EEXIST from the last attempt.
    return -1;
}

namespace {

// The temporary file takes the final name: rename replaces a link standing
// there instead of writing through it.
bool take_name(const std::string& temp, const std::string& dir, const std::string& name,
               std::string& error) {
    const std::string target = dir + "/" + name;
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        error = "cannot write '" + target + "': " + std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

} // namespace

bool replace_file_in(const std::string& dir, const std::string& name,
                     const std::vector<std::uint8_t>& bytes, std::string& error) {
    std::string temp;
    const int fd = create_temporary_in(dir, temp);
    if (fd < 0) {
        error = "cannot write in '" + dir + "': " + std::strerror(errno);
        return false;
    }
    FdSink sink(fd);
    bool ok = true;
    // The sink takes at most 4 GiB a call.
    for (std::size_t at = 0; ok && at < bytes.size(); at += 1u << 30)
        ok = sink.put(bytes.data() + at,
                      std::uint32_t(std::min<std::size_t>(bytes.size() - at, 1u << 30)));
    // The write's errno is kept before close, which may change it.
    const int saved = errno;
    // close runs even after a failed write so the descriptor is not left open, and a failing close
    // also fails the write.
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        error = "cannot write '" + dir + "/" + name + "': " + std::strerror(saved);
        std::remove(temp.c_str());
        return false;
    }
    return take_name(temp, dir, name, error);
}

bool write_png_in(const std::string& dir, const std::string& name, const platform::IndexedPng& png,
                  std::string& error) {
    // The PNG writer opens its file by name: it gets a fresh file of our own.
    std::string temp;
    const int fd = create_temporary_in(dir, temp);
    if (fd < 0) {
        error = "cannot write in '" + dir + "': " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    // The temporary exists and is empty here, and the writer fills it by path.
    if (!platform::write_indexed_png(temp, png, error)) {
        std::remove(temp.c_str());
        return false;
    }
    return take_name(temp, dir, name, error);
}

} // namespace qvtools
