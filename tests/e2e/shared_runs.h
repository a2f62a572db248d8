// The long runs that several tests read, each made once per test session:
//   scripted  the fixture show through a script that visits a text, turns its
//             pages and leaves; with the music as a WAV file (music.wav)
//   demo      the demo show the build makes, through the built-in tour
// ctest makes them before the tests that read them (e2e_show_once, a test
// fixture) into the build folder and removes them after; a test program
// started by hand, or one that finds them older than the program, makes its
// own in a scratch folder.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "run_show.h"
#include "tests/support/temp_dir.h"

namespace e2e {

// What the script does, in show time: the menu is up from about 10.1 s.
inline const char* const tour_script = R"(# the fixture show's menu is up from about 10.1 s
11000 move 160 115
11500 click left
13500 move 300 150
14000 click left
14500 move 300 50
15000 click left
15500 click right
17500 click right
)";

// Makes run `name` in `folder`, an empty folder; false for a name that is
// not one of the runs.
inline bool make_shared_run(const std::string& name, const std::string& folder) {
    if (name == "scripted") {
        write_fixture_show(folder);
        write_file(folder + "/tour.txt", tour_script);
        run_in(folder, {"--script", folder + "/tour.txt", "--audio-out", folder + "/music.wav"});
        return true;
    }
    if (name == "demo") {
        run_in(folder, {"--data", QV_DEMO_DATA});
        return true;
    }
    return false;
}

inline const ShowRun& shared_run(const std::string& name) {
    static std::map<std::string, ShowRun> runs;
    static std::vector<std::unique_ptr<qvtest::TempDir>> own;
    const auto known = runs.find(name);
    if (known != runs.end()) return known->second;

    namespace fs = std::filesystem;
    const std::string made = std::string(QV_SHARED_RUNS) + "/" + name;
    std::error_code ec;
    const auto finished = fs::last_write_time(made + "/status.txt", ec);
    const bool fresh = !ec && finished >= fs::last_write_time(QV_PROGRAM, ec) && !ec;
    if (fresh) return runs[name] = read_run(made);
    own.push_back(std::make_unique<qvtest::TempDir>());
    make_shared_run(name, own.back()->path().string());
    return runs[name] = read_run(own.back()->path().string());
}

} // namespace e2e
