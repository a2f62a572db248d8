#include "platform/hosts/window/screenshot_file.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int names_per_frame = 1000;

struct Created {
    int fd = -1;
    std::string path;
    std::string error; // why none could be created
};

// O_EXCL refuses any existing name, a symbolic link included (dangling or
// not); O_NOFOLLOW says so twice.
Created create_new(const std::string& folder, std::int64_t frame) {
    Created c;
    for (int n = 0; n < names_per_frame; ++n) {
        char name[48];
        if (n == 0)
            std::snprintf(name, sizeof name, "screenshot-%06" PRId64 ".png", frame);
        else
            std::snprintf(name, sizeof name, "screenshot-%06" PRId64 "-%d.png", frame, n);
        c.path = folder + (folder.empty() || folder.back() != '/' ? "/" : "") + name;
        c.fd = ::open(c.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (c.fd >= 0) return c;
        if (errno != EEXIST) {
            c.error = folder + " cannot be written: " + std::strerror(errno);
            return c;
        }
    }
    c.error = folder + " holds every name for this frame";
    return c;
}

// The written file, or none: a picture that could not be written whole is
// removed again.
bool write_to(Created& c, const IndexedPng& picture, std::string& error) {
    std::FILE* file = ::fdopen(c.fd, "wb");
    if (!file) {
        ::close(c.fd);
        ::unlink(c.path.c_str());
        error = c.path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = write_indexed_png(file, c.path, picture, error);
    if (std::fclose(file) != 0 && ok) {
        error = c.path + ": write error";
        ok = false;
    }
    if (!ok) ::unlink(c.path.c_str());
    return ok;
}

} // namespace

std::string save_screenshot(const IndexedPng& picture, std::int64_t frame,
                            const std::string& folder, const std::string& fallback) {
    Created c = create_new(folder, frame);
    std::string why_not_first;
    if (c.fd < 0 && !fallback.empty() && fallback != folder) {
        why_not_first = c.error;
        // The pictures folder itself may not exist yet; its parents must.
        if (::mkdir(fallback.c_str(), 0777) != 0 && errno != EEXIST)
            return why_not_first + "; " + fallback + " cannot be made: " + std::strerror(errno);
        c = create_new(fallback, frame);
        if (c.fd < 0) return why_not_first + "; " + c.error;
    }
    if (c.fd < 0) return c.error;
    std::string error;
    if (!write_to(c, picture, error)) return error;
    if (why_not_first.empty()) return "wrote " + c.path;
    return "wrote " + c.path + " (" + why_not_first + ")";
}

} // namespace platform
