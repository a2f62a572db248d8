// Runs the real program on a fixture show in a scratch folder and reads back
// what it left: standard output and error, exit status, captured frames.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/png_file.h"
#include "tests/support/fixture_show.h"
#include "tests/support/temp_dir.h"

namespace e2e {

struct FrameLine {
    std::int64_t frame;
    std::int64_t time_ms;
    std::string mode;
    int order;
    int row;
};

struct ShowRun {
    int status = -1; // exit status, or -1 if it did not exit normally
    std::string out;
    std::string err;
    std::vector<FrameLine> frames; // frames.tsv without its header
    std::string tsv_header;
    std::string capture;

    // A captured frame: pixels and the palette as 6-bit DAC levels.
    platform::IndexedPng png(std::int64_t frame) const {
        char name[32];
        std::snprintf(name, sizeof name, "/%06lld.png", static_cast<long long>(frame));
        platform::IndexedPng image;
        std::string error;
        EXPECT_TRUE(platform::read_indexed_png(capture + name, image, error)) << error;
        for (auto& level : image.palette)
            level = std::uint8_t(level >> 2);
        return image;
    }
};

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs `args` (the program first) in `folder` with standard input from
// /dev/null and standard output and error into the given files; returns the
// exit status, or -1 when the program did not exit normally.
inline int run_program(const std::string& folder, std::vector<std::string> args,
                       const std::string& out_path, const std::string& err_path) {
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(folder.c_str()) != 0) ::_exit(120);
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) ::_exit(121);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execv(argv[0], argv.data());
        ::_exit(122);
    }
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

// The fixture show (with the options) in `folder`, run with the arguments
// after the program name, capturing into folder/capture.
inline ShowRun run_show(const qvtest::TempDir& folder, const std::vector<std::string>& args,
                        const fixture::Options& options = {}) {
    folder.write("quorvane.res", fixture::archive(options));
    folder.write("module.qvr", s3m::write_s3m(fixture::song()));
    ShowRun run;
    run.capture = folder.file("capture");
    const std::string out_path = folder.file("stdout.txt");
    const std::string err_path = folder.file("stderr.txt");
    std::vector<std::string> argv_s = {QV_PROGRAM, "--headless", "--capture", run.capture};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    run.status = run_program(folder.path().string(), argv_s, out_path, err_path);
    run.out = slurp(out_path);
    run.err = slurp(err_path);

    std::istringstream tsv(slurp(run.capture + "/frames.tsv"));
    std::getline(tsv, run.tsv_header);
    std::string line;
    while (std::getline(tsv, line)) {
        std::istringstream fields(line);
        FrameLine f;
        fields >> f.frame >> f.time_ms >> f.mode >> f.order >> f.row;
        run.frames.push_back(f);
    }
    return run;
}

// A run through the fixture show: the menu is up from about 10.1 s; open the
// third entry, turn its pages forwards and back, close it, end the menu.
inline const char* const fixture_script = R"(# the fixture show's menu is up from about 10.1 s
11000 move 160 115
11500 click left
13500 move 300 150
14000 click left
14500 move 300 50
15000 click left
15500 click right
17500 click right
)";

inline const std::string hint = "\n\n\nPut '-s' as a parameter for a manual sound-configuration.\n";
inline const std::string closing_line = "Quorvane Skelwyn Tour '97 continues ...\n\n\n\n";

} // namespace e2e
