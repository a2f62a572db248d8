// The long runs that several tests read, each made once per test session:
//   scripted  the fixture show through a script that visits a text, turns its
//             pages and leaves; with the music as a WAV file (music.wav)
//   demo      the demo show the build makes, through the built-in tour; with
//             what each frame of mode 13h looks like (looks.tsv), worked out
//             once instead of by every test that reads the run
// ctest makes them before the tests that read them (e2e_show_once, a test
// fixture) into the build folder and removes them after; a test program
// started by hand, or one that finds them older than the program, makes its
// own in a scratch folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "run_show.h"
#include "tests/support/temp_dir.h"
#include "ui/text_viewer.h"

namespace e2e {

constexpr int screen_width = 320, screen_height = 200;
// Left of the viewer's arrows (the up arrow reaches into the text area's
// last two columns).
constexpr int text_columns = viewer_layout::text_area_width - 2;

// FNV-1a: the same digest in every program that reads looks.tsv.
inline std::uint64_t digest(const std::uint8_t* bytes, std::size_t n) {
    std::uint64_t h = 14695981039346656037ull;
    for (std::size_t i = 0; i < n; ++i)
        h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}

// The text area of a 320x200 picture.
inline std::uint64_t text_area_digest(const std::uint8_t* pixels) {
    std::string area;
    for (int y = 0; y < screen_height; ++y)
        area.append(reinterpret_cast<const char*>(pixels) + y * screen_width, text_columns);
    return digest(reinterpret_cast<const std::uint8_t*>(area.data()), area.size());
}

// A captured frame of mode 13h as the demo's tests look at it: digests of
// the whole picture and of its text area, the sum of the palette's 8-bit
// levels, and whether every level is white.
struct FrameLook {
    std::uint64_t picture = 0;
    std::uint64_t text_area = 0;
    int brightness = 0;
    bool white = false;
};

inline FrameLook look_of(const platform::IndexedPng& image) {
    FrameLook look;
    if (image.pixels.size() == std::size_t(screen_width * screen_height)) {
        look.picture = digest(image.pixels.data(), image.pixels.size());
        look.text_area = text_area_digest(image.pixels.data());
    }
    look.white = !image.palette.empty();
    for (std::uint8_t level : image.palette) {
        look.brightness += level;
        look.white = look.white && level == 255;
    }
    return look;
}

inline void write_looks(const ShowRun& run) {
    std::ofstream out(run.folder + "/looks.tsv");
    for (const FrameLine& line : run.frames) {
        if (line.mode != "13h") continue;
        const FrameLook look = look_of(run.png_as_captured(line.frame));
        out << line.frame << '\t' << look.picture << '\t' << look.text_area << '\t'
            << look.brightness << '\t' << look.white << '\n';
    }
}

// Frame number -> look, for every frame of mode 13h.
inline std::map<std::int64_t, FrameLook> read_looks(const ShowRun& run) {
    std::map<std::int64_t, FrameLook> looks;
    std::istringstream in(slurp(run.folder + "/looks.tsv"));
    std::int64_t frame = 0;
    FrameLook look;
    while (in >> frame >> look.picture >> look.text_area >> look.brightness >> look.white)
        looks[frame] = look;
    return looks;
}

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
        write_looks(run_in(folder, {"--data", QV_DEMO_DATA}));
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
