// Runs the real program headless in a scratch folder and reads back what it
// left: standard output and error, exit status, captured frames.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/png_file.h"
#include "tests/support/child_process.h"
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
    int status = -1; // exit status, 128 + signal, or -1 if it did not end in time
    std::string out;
    std::string err;
    std::vector<FrameLine> frames; // frames.tsv without its header
    std::string tsv_header;
    std::string folder;  // where it ran
    std::string capture; // folder/capture

    std::string file(const std::string& name) const { return folder + "/" + name; }

    // A captured frame: pixels and the palette as 6-bit DAC levels.
    platform::IndexedPng png(std::int64_t frame) const {
        platform::IndexedPng image = png_as_captured(frame);
        for (auto& level : image.palette)
            level = std::uint8_t(level >> 2);
        return image;
    }
    // The same with the palette's 8-bit levels as the file holds them.
    platform::IndexedPng png_as_captured(std::int64_t frame) const {
        char name[32];
        std::snprintf(name, sizeof name, "/%06lld.png", static_cast<long long>(frame));
        platform::IndexedPng image;
        std::string error;
        EXPECT_TRUE(platform::read_indexed_png(capture + name, image, error)) << error;
        return image;
    }
};

// The (text, page) of every run of frames showing a page, in order.
inline std::vector<std::pair<int, int>> pages_shown(const ShowRun& run) {
    std::vector<std::pair<int, int>> seen;
    for (const FrameLine& line : run.frames) {
        if (line.mode != "13h") continue;
        const platform::IndexedPng f = run.png(line.frame);
        int text = -1, page = -1;
        if (!fixture::decode_page(f.pixels.data(), text, page)) continue;
        if (seen.empty() || seen.back() != std::make_pair(text, page))
            seen.emplace_back(text, page);
    }
    return seen;
}

inline std::string slurp(const std::string& path) {
    return qvtest::read_text(path);
}

inline void write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A finished run, read back from its folder.
inline ShowRun read_run(const std::string& folder) {
    ShowRun run;
    run.folder = folder;
    run.capture = folder + "/capture";
    run.out = slurp(folder + "/stdout.txt");
    run.err = slurp(folder + "/stderr.txt");
    const std::string status = slurp(folder + "/status.txt");
    run.status = status.empty() ? -1 : std::stoi(status);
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

// Runs the program headless in `folder`, capturing into folder/capture, with
// `args` after the host options and standard input from `in`; keeps standard
// output, error and the status in the folder (stdout.txt, stderr.txt,
// status.txt) and reads the run back.
inline ShowRun run_in(const std::string& folder, const std::vector<std::string>& args,
                      const std::string& in = "/dev/null") {
    std::vector<std::string> argv = {QV_PROGRAM, "--headless", "--capture", folder + "/capture"};
    argv.insert(argv.end(), args.begin(), args.end());
    qvtest::Spawn s;
    s.args = argv;
    s.folder = folder;
    s.in_path = in;
    s.out_path = folder + "/stdout.txt";
    s.err_path = folder + "/stderr.txt";
    const int status = qvtest::wait_child(qvtest::spawn_child(s), std::chrono::seconds(280));
    write_file(folder + "/status.txt", std::to_string(status) + "\n");
    return read_run(folder);
}

// Writes the fixture show (with the options) into `folder`.
inline void write_fixture_show(const std::string& folder, const fixture::Options& options = {}) {
    const fixture::Bytes archive = fixture::archive(options);
    const fixture::Bytes module = s3m::write_s3m(fixture::song());
    write_file(folder + "/quorvane.res", std::string(archive.begin(), archive.end()));
    write_file(folder + "/module.qvr", std::string(module.begin(), module.end()));
}

// The fixture show (with the options) in `folder`, run with `args`.
inline ShowRun run_show(const qvtest::TempDir& folder, const std::vector<std::string>& args,
                        const fixture::Options& options = {}) {
    write_fixture_show(folder.path().string(), options);
    return run_in(folder.path().string(), args);
}

inline const std::string hint = "\n\n\nPut '-s' as a parameter for a manual sound-configuration.\n";
inline const std::string closing_line = "Quorvane Skelwyn Tour '97 continues ...\n\n\n\n";

} // namespace e2e
