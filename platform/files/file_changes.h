// Changes to a list of files, as the kernel tells of them (inotify, on the
// folders that hold the files): waiting costs no processor time, and a
// change is seen within a tenth of a millisecond.  (Looking at the files'
// times instead costs a wake-up and a stat of every file per look, and half
// a look's interval of delay on average: over the demo show's 33 files,
// 0.75 % of a core for 9 ms (a look every 20 ms), 0.07 % for 160 ms (every
// 250 ms).)  A file counts as changed
// when it is written and closed, renamed into place or away, removed, or
// touched (its times changed); never while a writer is still at it.  A burst
// of changes (an editor's several writes, a generator's many files, an
// archive and a song saved together) is one change, told `settle` after the
// last of it.  The authoring loop's two sides, `qvres pack --watch` and
// `quorvane --watch`, both wait on this.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class FileChanges {
  public:
    using Clock = std::chrono::steady_clock;
    // How long a burst of changes is waited out.
    static constexpr std::chrono::milliseconds settle{50};

    // False from ok(), with errno set, when the kernel gives no watch.
    FileChanges();
    ~FileChanges();
    FileChanges(const FileChanges&) = delete;
    FileChanges& operator=(const FileChanges&) = delete;

    bool ok() const { return fd_ >= 0; }
    // To wait on (readable when the kernel has something to tell).
    int fd() const { return fd_; }

    // Watches these files from now on, in place of the list before (a
    // folder watched before stays watched).  False when a folder cannot be
    // watched, with one line for each in `error` ("cannot watch DIR for
    // FILE: why"); the others are watched all the same.
    bool watch(const std::vector<std::filesystem::path>& files, std::string& error);

    // Reads what the kernel has told, at `now`.  A change to a watched file
    // starts the wait for the end of its burst.  So does the loss of events
    // to a full queue, and a folder of watched files going away (removed or
    // moved), which folder_gone() also tells from then on.
    void read(Clock::time_point now);

    // Once, when a burst has settled by `now`: true, with the last file it
    // changed (as given to watch()) in `changed`.
    bool settled(Clock::time_point now, std::string& changed);
    // Whether a burst is still being waited out.
    bool pending() const { return pending_; }
    // When a burst settles, or Clock::time_point::max() with none pending.
    Clock::time_point due() const { return pending_ ? due_ : Clock::time_point::max(); }

    // Whether a folder of watched files has gone away since watch().
    bool folder_gone() const { return folder_gone_; }

  private:
    void saw(Clock::time_point now, std::string what);

    int fd_;
    std::map<int, std::set<std::string>> names_; // watch descriptor -> file names in its folder
    std::map<std::pair<int, std::string>, std::filesystem::path> paths_;
    bool pending_ = false;
    Clock::time_point due_{};
    std::string changed_;
    bool folder_gone_ = false;
};

// Milliseconds from `now` until `when` for poll(), rounded up: 0 for a time
// passed, -1 (wait for ever) for Clock::time_point::max().
int poll_timeout(FileChanges::Clock::time_point now, FileChanges::Clock::time_point when);

} // namespace platform
