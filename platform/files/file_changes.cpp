/*
 * Watches the folders that hold a list of files through one non-blocking inotify descriptor. read
 * drains every pending event, keeps only those for listed files, and hands each to saw, which
 * restarts a settle timer. settled reports the burst once that timer has run out. names_ (file
 * names under each watch) and paths_ (watch and name to the path as given) filter out other files
 * in the same folders.
 */
#include "platform/files/file_changes.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// Written and closed, renamed in or out, removed, touched; and the folder's
// own end.
constexpr std::uint32_t watched_events = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                                         IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

} // namespace

// IN_NONBLOCK lets read's loop stop when the queue is empty instead of blocking.
FileChanges::FileChanges() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

FileChanges::~FileChanges() {
    if (fd_ >= 0) ::close(fd_);
}

bool FileChanges::watch(const std::vector<std::filesystem::path>& files, std::string& error) {
    // Only the names are cleared; inotify returns the same descriptor when a folder is added
    // again, so old folders stay watched but their old files stop counting.
    for (auto& [wd, names] : names_)
        names.clear();
    paths_.clear();
    folder_gone_ = false;
    error.clear();
    for (const std::filesystem::path& f : files) {
        const std::filesystem::path dir = f.has_parent_path() ? f.parent_path() : ".";
        const int wd = ::inotify_add_watch(fd_, dir.c_str(), watched_events);
        if (wd < 0) {
            // Appended piece by piece: GCC 12 at -O3 takes "..." + std::string
            // for an overlapping copy (-Wrestrict).
            if (!error.empty()) error += '\n';
            error += "cannot watch ";
            error += dir.string();
            error += " for ";
            error += f.string();
            error += ": ";
            error += std::strerror(errno);
            continue;
        }
        names_[wd].insert(f.filename().string());
        paths_[{wd, f.filename().string()}] = f;
    }
    return error.empty();
}

void FileChanges::saw(Clock::time_point now, std::string what) {
    pending_ = true;
    // Each event pushes due_ further out, so a burst is told settle after its last event; changed_
    // keeps the newest name.
    due_ = now + settle;
    changed_ = std::move(what);
}

void FileChanges::read(Clock::time_point now) {
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            // Each record is a header followed by len name bytes.
            at += ssize_t(sizeof(inotify_event) + e->len);
            // An overflow carries no watch descriptor, so it is handled before the lookup.
            if (e->mask & IN_Q_OVERFLOW) {
                saw(now, "many files");
                continue;
            }
            const auto names = names_.find(e->wd);
            if (names == names_.end()) continue;
            if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                // A folder that holds no listed files any more goes away without a report.
                if (!names->second.empty()) {
                    folder_gone_ = true;
                    saw(now, "a folder of watched files");
                }
                // IN_IGNORED means the kernel has dropped the watch, so its entry is removed.
                if (e->mask & IN_IGNORED) names_.erase(names);
                continue;
            }
            // len 0 is an event about the folder itself, not a file in it.
            if (e->len == 0 || names->second.count(e->name) == 0) continue;
            saw(now, paths_[{e->wd, e->name}].string());
        }
    }
}

bool FileChanges::settled(Clock::time_point now, std::string& changed) {
    if (!pending_ || now < due_) return false;
    pending_ = false;
    changed = changed_;
    return true;
}

int poll_timeout(FileChanges::Clock::time_point now, FileChanges::Clock::time_point when) {
    if (when == FileChanges::Clock::time_point::max()) return -1;
    // Rounding up keeps poll from waking too early: 2.3 ms left gives 3.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(when - now).count();
    return wait < 0 ? 0 : int(wait);
}

} // namespace platform
