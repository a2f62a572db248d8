#include "platform/services/rerun.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files/file_changes.h"
#include "platform/services/interrupt_signal.h"

extern char** environ;

namespace platform {

namespace {

using Clock = FileChanges::Clock;
using std::chrono::milliseconds;

// After Ctrl+C the show, which had it too, ends by itself; one that has not
// within this time is asked to (SIGTERM).
constexpr milliseconds own_end{1000};
// A show asked to end that has not within this time is killed.
constexpr milliseconds end_limit{5000};
// How often the show is looked at when the kernel gives no pidfd.
constexpr milliseconds without_pidfd{250};

// The show as a child process, and how far its ending has gone.
struct Show {
    enum class Ending { none, by_itself, asked, killed };
    pid_t pid = -1;
    int pidfd = -1;
    Ending ending = Ending::none;
    Clock::time_point next_step = Clock::time_point::max(); // of the ending

    bool running() const { return pid > 0; }
};

// The show as a child: the program itself, with its own arguments, from the
// folder it was started in; false with a message when it cannot start.
bool start_show(const RerunStart& s, Show& show) {
    std::vector<std::string> env;
    const std::string mark = std::string(rerun_variable) + "=";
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
    // system without the call) the rerunner looks every few tenths of a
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

// Starts the show's ending: SIGTERM now, or (`by_itself`, after a Ctrl+C it
// had too) a while to end on its own first.  Nothing when it has begun.
void end_show(Show& show, Clock::time_point now, bool by_itself = false) {
    if (!show.running() || show.ending != Show::Ending::none) return;
    if (by_itself) {
        show.ending = Show::Ending::by_itself;
        show.next_step = now + own_end;
        return;
    }
    ::kill(show.pid, SIGTERM);
    show.ending = Show::Ending::asked;
    show.next_step = now + end_limit;
}

// The ending's next step once its time has come: asked, then killed.
void press_on(Show& show, Clock::time_point now) {
    if (!show.running() || now < show.next_step) return;
    if (show.ending == Show::Ending::by_itself) {
        show.ending = Show::Ending::none;
        end_show(show, now);
    } else if (show.ending == Show::Ending::asked) {
        ::kill(show.pid, SIGKILL);
        show.ending = Show::Ending::killed;
        show.next_step = Clock::time_point::max();
    }
}

// What the rerunner is doing.
enum class State {
    showing,    // the show runs; a settled change ends it for a new one
    restarting, // the show was asked to end for a change; a new one follows
    waiting,    // the show ended by itself (its end, a fault); a change starts it
    ending,     // the rerun is over: once the show has ended, `result` is returned
};

} // namespace

int rerun_on_change(const RerunStart& s) {
    FileChanges changes;
    std::vector<std::filesystem::path> watched;
    for (const std::string& f : s.files)
        watched.push_back(std::filesystem::path(s.data_dir) / f);
    std::string error;
    if (!changes.ok() || !changes.watch(watched, error)) {
        std::fprintf(stderr, "%s: --watch: %s\n", s.program.c_str(),
                     changes.ok() ? error.c_str() : std::strerror(errno));
        return 1;
    }
    install_interrupt_handlers();
    const std::string files = listed_files(s.files);

    Show show;
    if (!start_show(s, show)) return 1;
    State state = State::showing;
    int result = 0;
    const auto finish = [&](int status, Clock::time_point now, bool by_itself = false) {
        result = status;
        state = State::ending;
        end_show(show, now, by_itself);
    };
    const auto start_again = [&] {
        if (start_show(s, show))
            state = State::showing;
        else
            finish(1, Clock::now());
    };

    while (state != State::ending || show.running()) {
        if (state != State::ending && interrupt_requested()) {
            finish(130, Clock::now(), true);
            continue;
        }
        Clock::time_point wake = std::min(changes.due(), show.next_step);
        if (show.running() && show.pidfd < 0) wake = std::min(wake, Clock::now() + without_pidfd);
        pollfd fds[2] = {{changes.fd(), POLLIN, 0}, {show.pidfd, POLLIN, 0}};
        const int n = ::poll(fds, 2, poll_timeout(Clock::now(), wake));
        const Clock::time_point now = Clock::now();
        if (n < 0 && errno != EINTR) {
            std::fprintf(stderr, "%s: --watch: %s\n", s.program.c_str(), std::strerror(errno));
            finish(1, now);
        }
        if (n > 0 && (fds[0].revents & POLLIN)) {
            changes.read(now);
            if (changes.folder_gone() && state != State::ending) {
                std::fprintf(stderr, "%s: --watch: %s is gone; watching ends\n", s.program.c_str(),
                             s.data_dir.c_str());
                finish(1, now);
            }
        }
        int status = 0;
        if (ended(show, n > 0 ? fds[1].revents : short(0), status)) {
            if (state == State::showing) {
                // 0: the window was closed; 130: Ctrl+C or a signal; 4: no
                // display.  Anything else is the show's own end or fault,
                // which a change may mend.
                if (status == 0 || status == 4 || status >= 128) {
                    finish(status >= 128 ? 130 : status, now);
                } else {
                    std::fprintf(stderr,
                                 "%s: the show ended with status %d; it starts again when %s "
                                 "changes (Ctrl+C to stop)\n",
                                 s.program.c_str(), status, files.c_str());
                    state = State::waiting;
                }
            } else if (state == State::restarting) {
                // A change still settling starts the new show when it has.
                if (changes.pending())
                    state = State::waiting;
                else
                    start_again();
            }
        }
        std::string changed;
        if (state != State::ending && changes.settled(now, changed)) {
            std::fprintf(stderr, "%s: %s changed; the show starts again\n", s.program.c_str(),
                         std::filesystem::path(changed).filename().c_str());
            if (state == State::waiting) {
                start_again();
            } else if (state == State::showing) {
                end_show(show, now);
                state = State::restarting;
            }
        }
        press_on(show, now);
    }
    return result;
}

} // namespace platform
