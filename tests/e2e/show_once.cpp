// e2e_show_once NAME FOLDER: makes one of the shared runs (shared_runs.h)
// into FOLDER, emptied first.  ctest runs it before the tests that read the
// run, so that the show runs once per session instead of once per test.
#include <cstdio>
#include <filesystem>
#include <string>

#include "shared_runs.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: e2e_show_once scripted|demo FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[2];
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "e2e_show_once: cannot make %s: %s\n", argv[2], ec.message().c_str());
        return 1;
    }
    if (!e2e::make_shared_run(argv[1], std::filesystem::absolute(folder).string())) {
        std::fprintf(stderr, "e2e_show_once: no run named '%s'\n", argv[1]);
        return 2;
    }
    return 0;
}
