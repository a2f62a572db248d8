#include "platform/services/watch.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/services/interrupt_signal.h"

extern char** environ;

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A burst of changes (an archive and a song packed together, an editor's
// several writes) starts the show once, this long after the last of them.
constexpr milliseconds settle{100};
// After Ctrl+C the show, which had it too, ends by itself; one that has not
// within this time is asked to (SIGTERM).
constexpr milliseconds own_end{1000};
// A show asked to end that has not within this time is killed.
constexpr milliseconds end_limit{5000};
// How often the show is looked at when the kernel gives no pidfd.
constexpr milliseconds without_pidfd{250};

struct Show {
    pid_t pid = -1;
    int pidfd = -1;
    bool asked_to_end = false;
    Clock::time_point end_by{};

    bool running() const { return pid > 0; }
};

// The show as a child: the program itself, with its own arguments, from the
// folder it was started in; false with a message when it cannot start.
bool start_show(const WatchStart& s, Show& show) {
    std::vector<std::string> env;
    const std::string mark = std::string(watcher_variable) + "=";
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, mark.c_str(), mark.size()) != 0) env.push_back(*e);
    env.push_back(mark + std::to_string(::getpid()));
    std::vector<char*> envp, argv;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = s.args;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, s.start_dir.c_str());
    pid_t pid = -1;
    const int failed =
        ::posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        std::fprintf(stderr, "%s: --watch: cannot start the show: %s\n", s.program.c_str(),
                     std::strerror(failed));
        return false;
    }
    show = Show{};
    show.pid = pid;
    // Readable when the show ends; without one (a kernel before 5.3, a
    // system without the call) the watcher looks every few tenths of a
    // second.
#ifdef SYS_pidfd_open
    show.pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
#endif
    return true;
}

// Whether the show has ended (`revents` being its pidfd's); if so its exit
// status, 128 + a signal's number, and the show is gone.
bool ended(Show& show, short revents, int& status) {
    if (!show.running()) return false;
    int raw = 0;
    if (show.pidfd >= 0) {
        if (!(revents & POLLIN)) return false;
        while (::waitpid(show.pid, &raw, 0) < 0 && errno == EINTR) {
        }
        ::close(show.pidfd);
    } else if (::waitpid(show.pid, &raw, WNOHANG) != show.pid) {
        return false;
    }
    show = Show{};
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : 1;
    return true;
}

void ask_to_end(Show& show, milliseconds within) {
    if (!show.running() || show.asked_to_end) return;
    ::kill(show.pid, SIGTERM);
    show.asked_to_end = true;
    show.end_by = Clock::now() + within;
}

// Reads what inotify has; true when one of `files` was replaced or
// rewritten (its name in `changed`).  `gone` tells that the folder itself
// went away.
bool read_changes(int fd, const std::vector<std::string>& files, std::string& changed, bool& gone) {
    bool any = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return any;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + e->len);
            if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) gone = true;
            if (e->len == 0) continue;
            for (const std::string& f : files) {
                if (f == e->name) {
                    changed = f;
                    any = true;
                }
            }
        }
    }
}

int poll_timeout(const Show& show, bool pending, Clock::time_point settled,
                 Clock::time_point interrupt_at, bool interrupted) {
    Clock::time_point next = Clock::time_point::max();
    if (pending) next = settled;
    if (show.asked_to_end && show.end_by < next) next = show.end_by;
    if (interrupted && !show.asked_to_end && interrupt_at + own_end < next)
        next = interrupt_at + own_end;
    if (show.running() && show.pidfd < 0 && Clock::now() + without_pidfd < next)
        next = Clock::now() + without_pidfd;
    if (next == Clock::time_point::max()) return -1;
    const auto wait = std::chrono::ceil<milliseconds>(next - Clock::now()).count();
    return wait < 0 ? 0 : int(wait);
}

} // namespace

int watch_show(const WatchStart& s) {
    const int changes = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // Replaced (renamed into place) or written and closed: never while a
    // writer is still at it.
    if (changes < 0 ||
        ::inotify_add_watch(changes, s.data_dir.c_str(),
                            IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF) < 0) {
        std::fprintf(stderr, "%s: --watch: cannot watch %s: %s\n", s.program.c_str(),
                     s.data_dir.c_str(), std::strerror(errno));
        if (changes >= 0) ::close(changes);
        return 1;
    }
    install_interrupt_handlers();
    const std::string files = listed_files(s.files);

    Show show;
    if (!start_show(s, show)) {
        ::close(changes);
        return 1;
    }
    bool pending = false, interrupted = false;
    Clock::time_point settled{}, interrupt_at{};
    std::string changed;
    int result = -1;
    while (result < 0 || show.running()) {
        if (interrupt_requested() && !interrupted) {
            interrupted = true;
            interrupt_at = Clock::now();
            result = 130;
            pending = false;
            if (!show.running()) break;
        }
        pollfd fds[2] = {{changes, POLLIN, 0}, {show.pidfd, POLLIN, 0}};
        const int n =
            ::poll(fds, 2, poll_timeout(show, pending, settled, interrupt_at, interrupted));
        if (n < 0 && errno != EINTR) {
            std::fprintf(stderr, "%s: --watch: %s\n", s.program.c_str(), std::strerror(errno));
            ask_to_end(show, end_limit);
            result = 1;
        }
        const Clock::time_point now = Clock::now();
        if (n > 0 && (fds[0].revents & POLLIN)) {
            bool gone = false;
            if (read_changes(changes, s.files, changed, gone) && result < 0) {
                pending = true;
                settled = now + settle;
            }
            if (gone && result < 0) {
                std::fprintf(stderr, "%s: --watch: %s is gone; watching ends\n", s.program.c_str(),
                             s.data_dir.c_str());
                ask_to_end(show, end_limit);
                result = 1;
            }
        }
        const bool asked = show.asked_to_end;
        int status = 0;
        if (ended(show, n > 0 ? fds[1].revents : short(0), status)) {
            if (result < 0 && !asked) {
                // 0: the window was closed; 130: Ctrl+C or a signal; 4: no
                // display.  Anything else is the show's own end or fault,
                // which a change may mend.
                if (status == 0 || status == 4 || status >= 128) {
                    result = status >= 128 ? 130 : status;
                } else {
                    std::fprintf(stderr,
                                 "%s: the show ended with status %d; it starts again when %s "
                                 "changes (Ctrl+C to stop)\n",
                                 s.program.c_str(), status, files.c_str());
                }
            } else if (result < 0 && !pending && !start_show(s, show)) {
                result = 1; // ended for a change that settled: the new show
            }
        }
        if (pending && now >= settled && result < 0) {
            pending = false;
            std::fprintf(stderr, "%s: %s changed; the show starts again\n", s.program.c_str(),
                         changed.c_str());
            if (show.running())
                ask_to_end(show, end_limit);
            else if (!start_show(s, show))
                result = 1;
        }
        if (interrupted && show.running() && now >= interrupt_at + own_end)
            ask_to_end(show, end_limit);
        if (show.running() && show.asked_to_end && now >= show.end_by) {
            ::kill(show.pid, SIGKILL);
            show.end_by = Clock::time_point::max();
        }
    }
    ::close(changes);
    return result;
}

} // namespace platform
