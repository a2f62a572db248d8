#include "tools/lib/pack_watch.h"

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "tools/lib/font_source.h"
#include "tools/lib/kinds.h"
#include "tools/lib/manifest.h"

namespace qvtools {

namespace {

using Clock = std::chrono::steady_clock;

// A burst of changes packs once, this long after its last change.
constexpr std::chrono::milliseconds settle{50};

// What the watch sees of a file: written and closed, renamed in or out,
// deleted, or its times changed (touch).
constexpr std::uint32_t watched_events = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                                         IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

volatile std::sig_atomic_t stop_requested = 0;

void on_stop(int) {
    stop_requested = 1;
}

// Ctrl+C and SIGTERM end the watch between packs: they are held back while
// a pack runs, so that a pack is never cut short, and let in only while the
// watch waits for changes (ppoll), so that one coming just before the wait
// still ends it.  `waiting` gets the mask to wait under.
void catch_stop_signals(sigset_t& waiting) {
    struct sigaction action {};
    action.sa_handler = &on_stop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigprocmask(SIG_BLOCK, &stops, &waiting);
    sigdelset(&waiting, SIGINT);
    sigdelset(&waiting, SIGTERM);
}

// The same file however it is named (relative, through "..", through a link).
std::filesystem::path same_file(const std::filesystem::path& p) {
    std::error_code ec;
    std::filesystem::path out = std::filesystem::weakly_canonical(p, ec);
    return ec ? std::filesystem::absolute(p, ec).lexically_normal() : out;
}

void add_once(std::vector<std::filesystem::path>& list, const std::filesystem::path& p) {
    if (std::find(list.begin(), list.end(), p) == list.end()) list.push_back(p);
}

// What changed in a burst: the watched files named, or, when the events
// cannot tell, why any may have (`all`).
struct Changed {
    std::vector<std::filesystem::path> files;
    std::string all;

    bool empty() const { return files.empty() && all.empty(); }
    bool holds(const std::filesystem::path& file) const {
        return !all.empty() || std::find(files.begin(), files.end(), file) != files.end();
    }
    bool holds_other_than(const std::filesystem::path& file) const {
        return !all.empty() ||
               std::any_of(files.begin(), files.end(), [&](const auto& f) { return f != file; });
    }
    // The file to name in "... changed": the last one, or why all may have.
    std::string name() const { return all.empty() ? files.back().string() : all; }
};

// The inotify watches: one per folder, and in each the names that count.
class Watches {
  public:
    Watches() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~Watches() {
        if (fd_ >= 0) ::close(fd_);
    }
    Watches(const Watches&) = delete;
    Watches& operator=(const Watches&) = delete;

    int fd() const { return fd_; }

    // Watches these files from now on (folders watched before stay
    // watched, their names replaced).  A folder that cannot be watched is
    // said on standard error.
    void set(const std::vector<std::filesystem::path>& files) {
        for (auto& [wd, names] : names_)
            names.clear();
        for (const std::filesystem::path& f : files) {
            const std::filesystem::path dir = f.has_parent_path() ? f.parent_path() : ".";
            const int wd = ::inotify_add_watch(fd_, dir.c_str(), watched_events);
            if (wd < 0) {
                std::fprintf(stderr, "qvres: cannot watch %s for %s: %s\n", dir.c_str(), f.c_str(),
                             std::strerror(errno));
                continue;
            }
            names_[wd].insert(f.filename().string());
            paths_[{wd, f.filename().string()}] = f;
        }
    }

    // Reads the events there are; true when one is about a watched file,
    // whose path goes into `changed`.  Events lost to a full queue, and a
    // folder that went away or was moved, may be about any file: `all`
    // says so.  The pack that follows says what is missing, and watches
    // again what it can.
    bool changes(Changed& changed) {
        bool any = false;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + e->len);
                if (e->mask & IN_Q_OVERFLOW) {
                    changed.all = "many files";
                    any = true;
                }
                const auto names = names_.find(e->wd);
                if (names == names_.end()) continue;
                if (e->mask & (IN_IGNORED | IN_MOVE_SELF)) {
                    if (!names->second.empty()) {
                        changed.all = "a folder of sources";
                        any = true;
                    }
                    if (e->mask & IN_IGNORED) names_.erase(names);
                    continue;
                }
                if (e->len == 0 || names->second.count(e->name) == 0) continue;
                changed.files.push_back(paths_[{e->wd, e->name}]);
                any = true;
            }
        }
        return any;
    }

  private:
    int fd_;
    std::map<int, std::set<std::string>> names_;
    std::map<std::pair<int, std::string>, std::filesystem::path> paths_;
};

} // namespace

std::vector<std::filesystem::path> pack_inputs(const std::filesystem::path& manifest) {
    std::vector<std::filesystem::path> inputs = {manifest};
    Bytes text;
    std::string error;
    std::vector<ManifestLine> lines;
    ManifestProblem problem;
    if (!read_file(manifest, text, error) ||
        !parse_manifest(std::string(text.begin(), text.end()), lines, problem))
        return inputs;
    const std::filesystem::path base = manifest.parent_path();
    for (const ManifestLine& line : lines) {
        const Kind* kind = kind_named(line.kind);
        for (const std::string& source : line.sources) {
            const std::filesystem::path path = base / source;
            add_once(inputs, path);
            FontSource font;
            if (kind == nullptr || kind->show_kind != EntryKind::font ||
                !read_file(path, text, error) ||
                !parse_font_source(std::string(text.begin(), text.end()), font, error))
                continue;
            add_once(inputs, path.parent_path() / font.sheet);
        }
    }
    return inputs;
}

int pack_on_change(const std::filesystem::path& manifest, const std::filesystem::path& archive,
                   const PackWatchWork& work) {
    sigset_t waiting;
    catch_stop_signals(waiting);
    Watches watches;
    if (watches.fd() < 0) {
        std::fprintf(stderr, "qvres: cannot watch for changes: %s\n", std::strerror(errno));
        return 1;
    }
    // What the pack reads, less what it writes: packing must not start
    // itself again.  The song is watched beside them, there or not: a song
    // saved there later is checked too.
    const std::filesystem::path written = same_file(archive);
    const auto watch_inputs = [&] {
        std::vector<std::filesystem::path> inputs = pack_inputs(manifest);
        inputs.erase(
            std::remove_if(inputs.begin(), inputs.end(),
                           [&](const std::filesystem::path& p) { return same_file(p) == written; }),
            inputs.end());
        const std::size_t count = inputs.size();
        add_once(inputs, work.song);
        watches.set(inputs);
        return count;
    };
    const auto check_song = [&](const std::string& why) {
        if (!why.empty())
            std::fprintf(stdout, "qvres: %s changed; checking the song\n", why.c_str());
        std::fflush(stdout);
        work.check_song();
    };
    // Watched before the first pack: a change while it runs is not lost.
    watch_inputs();
    work.pack();
    std::error_code ec;
    if (std::filesystem::exists(work.song, ec)) check_song("");
    std::fprintf(stdout, "qvres: watching %zu files and the song %s for changes (Ctrl+C to stop)\n",
                 watch_inputs(), work.song.c_str());
    std::fflush(stdout);

    bool pending = false;
    Clock::time_point due{};
    Changed changed;
    while (!stop_requested) {
        timespec timeout{};
        if (pending) {
            const auto left = std::chrono::ceil<std::chrono::nanoseconds>(due - Clock::now());
            const std::int64_t ns = std::max<std::int64_t>(0, left.count());
            timeout.tv_sec = time_t(ns / 1000000000);
            timeout.tv_nsec = long(ns % 1000000000);
        }
        pollfd p{watches.fd(), POLLIN, 0};
        const int n = ::ppoll(&p, 1, pending ? &timeout : nullptr, &waiting);
        if (n < 0 && errno != EINTR) {
            std::fprintf(stderr, "qvres: watching failed: %s\n", std::strerror(errno));
            return 1;
        }
        if (stop_requested) break;
        if (n > 0 && watches.changes(changed)) {
            pending = true;
            due = Clock::now() + settle;
        }
        if (pending && Clock::now() >= due) {
            pending = false;
            // The song is no source of the archive: its own change calls
            // for its own check only.
            if (changed.holds_other_than(work.song)) {
                std::fprintf(stdout, "qvres: %s changed; packing again\n", changed.name().c_str());
                std::fflush(stdout);
                work.pack();
                watch_inputs();
            }
            if (changed.holds(work.song)) check_song(work.song.string());
            changed = Changed{};
        }
    }
    std::fprintf(stdout, "qvres: watching ends\n");
    return 0;
}

} // namespace qvtools
