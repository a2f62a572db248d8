#include "tools/lib/pack_on_change.h"

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files/file_changes.h"
#include "tools/lib/font_source.h"
#include "tools/lib/kinds.h"
#include "tools/lib/manifest.h"

namespace qvtools {

namespace {

using Clock = platform::FileChanges::Clock;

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
                   const PackOnChangeWork& work) {
    sigset_t waiting;
    catch_stop_signals(waiting);
    // The sources and the song are watched apart, since a change to each
    // calls for its own work.
    platform::FileChanges sources, song;
    if (!sources.ok() || !song.ok()) {
        std::fprintf(stderr, "qvres: cannot watch for changes: %s\n", std::strerror(errno));
        return 1;
    }
    const auto watch = [](platform::FileChanges& changes,
                          const std::vector<std::filesystem::path>& files) {
        // A folder that cannot be watched is said, and the rest watched.
        std::string error;
        if (!changes.watch(files, error)) {
            for (std::size_t at = 0, end; at < error.size(); at = end + 1) {
                end = std::min(error.find('\n', at), error.size());
                std::fprintf(stderr, "qvres: %s\n", error.substr(at, end - at).c_str());
            }
        }
    };
    // What the pack reads, less what it writes: packing must not start
    // itself again.
    const std::filesystem::path written = same_file(archive);
    const auto watch_inputs = [&] {
        std::vector<std::filesystem::path> inputs = pack_inputs(manifest);
        inputs.erase(
            std::remove_if(inputs.begin(), inputs.end(),
                           [&](const std::filesystem::path& p) { return same_file(p) == written; }),
            inputs.end());
        watch(sources, inputs);
        return inputs.size();
    };
    const auto check_song = [&] {
        std::fflush(stdout);
        work.check_song();
    };
    // Watched before the first pack and check: a change while they run is
    // not lost.  The song is watched there or not: one saved later is
    // checked too.
    watch_inputs();
    watch(song, {work.song});
    work.pack();
    std::error_code ec;
    if (std::filesystem::exists(work.song, ec)) check_song();
    std::fprintf(stdout, "qvres: watching %zu files and the song %s for changes (Ctrl+C to stop)\n",
                 watch_inputs(), work.song.c_str());
    std::fflush(stdout);

    while (!stop_requested) {
        timespec timeout{};
        const auto now = Clock::now();
        const int wait_ms = platform::poll_timeout(now, std::min(sources.due(), song.due()));
        timeout.tv_sec = time_t(wait_ms / 1000);
        timeout.tv_nsec = long(wait_ms % 1000) * 1000000;
        pollfd p[] = {{sources.fd(), POLLIN, 0}, {song.fd(), POLLIN, 0}};
        const int n = ::ppoll(p, 2, wait_ms < 0 ? nullptr : &timeout, &waiting);
        if (n < 0 && errno != EINTR) {
            std::fprintf(stderr, "qvres: watching failed: %s\n", std::strerror(errno));
            return 1;
        }
        if (stop_requested) break;
        // A folder of sources that went away counts as a change: the pack
        // that follows says what is missing, and watches again what it can.
        if (n > 0) {
            sources.read(Clock::now());
            song.read(Clock::now());
        }
        std::string changed;
        if (sources.settled(Clock::now(), changed)) {
            std::fprintf(stdout, "qvres: %s changed; packing again\n", changed.c_str());
            std::fflush(stdout);
            work.pack();
            watch_inputs();
        }
        if (song.settled(Clock::now(), changed)) {
            std::fprintf(stdout, "qvres: %s changed; checking the song\n", changed.c_str());
            check_song();
            // Its folder watched again, should it have gone and come back.
            if (song.folder_gone()) watch(song, {work.song});
        }
    }
    std::fprintf(stdout, "qvres: watching ends\n");
    return 0;
}

} // namespace qvtools
