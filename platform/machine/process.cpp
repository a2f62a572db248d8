#include "platform/machine/process.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace platform {

namespace {
std::vector<void (*)()>& exit_work() {
    static std::vector<void (*)()> work;
    return work;
}
} // namespace

void at_program_exit(void (*fn)()) {
    exit_work().push_back(fn);
}

void run_exit_work() {
    auto& work = exit_work();
    // Each piece runs once, even if it ends the process itself or registers more.
    while (!work.empty()) {
        void (*fn)() = work.back();
        work.pop_back();
        fn();
    }
}

void program_exit(int status) {
    run_exit_work();
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(status & 0xFF);
}

} // namespace platform
