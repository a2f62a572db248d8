// The recorder module: the show starts without FFmpeg's libraries, finds the
// module beside itself or where it is installed, and refuses --record in one
// line, before the show starts, when the module is missing or broken.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_show.h"
#include "tests/support/child_process.h"

namespace {

namespace fs = std::filesystem;

// A copy of the program at `folder`/`bin`/quorvane, with the fixture show
// as its data in `folder`.
std::string lone_program(const qvtest::TempDir& folder, const std::string& bin) {
    e2e::write_fixture_show(folder.path().string());
    const fs::path dir = folder.path() / bin;
    fs::create_directories(dir);
    const fs::path program = dir / "quorvane";
    fs::copy_file(QV_PROGRAM, program);
    fs::permissions(program, fs::perms::owner_all);
    return program.string();
}

TEST(RecorderModule, TheShowLoadsNoEncoderLibraries) {
    qvtest::TempDir folder;
    // The dynamic loader lists what the program needs, and runs nothing.
    const qvtest::RunResult r =
        qvtest::run_child({QV_PROGRAM}, folder, {"LD_TRACE_LOADED_OBJECTS=1"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_NE(r.out.find("libSDL2"), std::string::npos) << r.out;
    for (const char* library : {"libavcodec", "libavformat", "libavutil", "libx264", "libvpx"})
        EXPECT_EQ(r.out.find(library), std::string::npos) << library << " in\n" << r.out;
}

TEST(RecorderModule, TheInstalledModuleIsFoundFromTheProgram) {
    qvtest::TempDir folder;
    const std::string program = lone_program(folder, "usr/bin");
    const fs::path installed = folder.path() / "usr/bin" / QV_RECORDER_FROM_BIN;
    fs::create_directories(installed);
    fs::copy_file(QV_RECORDER_MODULE, installed / "quorvane-record.so");
    const std::string video = folder.file("short.mp4");
    const qvtest::RunResult r = qvtest::run_child(
        {program, "--record", video, "--record-size", "64x48", "--max-time", "1"}, folder);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("recorded 0:01.0 of show to " + video), std::string::npos) << r.err;
    EXPECT_GT(fs::file_size(video), 0u);
}

TEST(RecorderModule, ABrokenOrMissingModuleRefusesTheRecordingInOneLine) {
    // Another library in the module's place: loads, but has no entry.
    Dl_info zlib{};
    ASSERT_NE(::dladdr(reinterpret_cast<void*>(&zlibVersion), &zlib), 0);
    struct Case {
        const char* name;
        std::string module_source; // copied beside the program; empty: none
        std::string expected;      // the message after "quorvane: --record: "
    };
    const Case cases[] = {
        {"no module", "",
         "this quorvane has no recorder: found no quorvane-record.so in @/bin or "},
        {"not a library", "empty", "cannot load the recorder: @/bin/quorvane-record.so"},
        {"no entry", zlib.dli_fname,
         "@/bin/quorvane-record.so is not the recorder of this quorvane\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qvtest::TempDir folder;
        const std::string program = lone_program(folder, "bin");
        const std::string at = fs::canonical(folder.path()).string();
        if (c.module_source == "empty")
            folder.write("bin/quorvane-record.so", "");
        else if (!c.module_source.empty())
            fs::copy_file(c.module_source, folder.path() / "bin/quorvane-record.so");
        std::string expected = "quorvane: --record: " + c.expected;
        for (std::size_t i = expected.find('@'); i != std::string::npos; i = expected.find('@'))
            expected.replace(i, 1, at);

        const qvtest::RunResult r =
            qvtest::run_child({program, "--record", folder.file("show.mp4")}, folder);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, ""); // the show never started
        EXPECT_EQ(r.err.substr(0, expected.size()), expected) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "not one line: " << r.err;
        EXPECT_FALSE(fs::exists(folder.file("show.mp4")));

        // The show itself never needs the module.
        const qvtest::RunResult show = qvtest::run_child({program, "--headless"}, folder);
        EXPECT_EQ(show.status, 0) << show.err;
        EXPECT_EQ(show.out, e2e::hint + e2e::closing_line);
    }
}

} // namespace
