// The same show, bit for bit, on both hosts that run headless: the headless
// program for node (the web build's build-web/quorvane-headless.js) and the
// native program get the same show and input, and must leave the same
// capture (frames.tsv and every PNG), the same WAV, the same words and the
// same exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/shared_runs.h"
#include "tests/support/child_process.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string out, err;
    std::vector<std::string> names; // the capture's files, sorted
    std::vector<std::string> bytes; // their contents, in that order
    std::string wav;
};

// Runs `program` headless on the show in `data`, capturing everything, in a
// scratch folder of its own.
Outcome run(const std::vector<std::string>& program, const std::string& data,
            const std::string& script, const std::vector<std::string>& extra) {
    qvtest::TempDir folder;
    std::vector<std::string> argv = program;
    for (const std::string& a :
         {std::string("--headless"), std::string("--data"), data, std::string("--capture"),
          folder.file("capture"), std::string("--audio-out"), folder.file("music.wav")})
        argv.push_back(a);
    if (!script.empty()) {
        argv.push_back("--script");
        argv.push_back(folder.write("input.txt", script));
    }
    argv.insert(argv.end(), extra.begin(), extra.end());
    // The run can take a while: the demo's tour in node on a busy machine.
    const qvtest::RunResult r = qvtest::run_child(argv, folder, {}, std::chrono::seconds(500));
    Outcome o;
    o.status = r.status;
    o.out = r.out;
    o.err = r.err;
    o.wav = e2e::slurp(folder.file("music.wav"));
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder.file("capture"), ec))
        o.names.push_back(entry.path().filename().string());
    std::sort(o.names.begin(), o.names.end());
    for (const std::string& name : o.names)
        o.bytes.push_back(e2e::slurp(folder.file("capture") + "/" + name));
    return o;
}

// Messages name the program: the same words under either name.
std::string unnamed(std::string text, const std::string& name) {
    for (std::size_t at; (at = text.find(name)) != std::string::npos;)
        text.replace(at, name.size(), "PROGRAM");
    return text;
}

enum class Show { fixture, damaged_module, demo };

struct Case {
    const char* name;
    Show show;
    std::string script; // empty: the built-in tour
    std::vector<std::string> extra;
    int status;
};

// The e2e tests' run through the fixture show, and a key typed while the
// show closes (the show drains the key buffer at its end).
const std::string fixture_script = std::string(e2e::tour_script) + "18000 key 120\n";

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class CrossHost : public ::testing::TestWithParam<Case> {};

TEST_P(CrossHost, NodeProgramLeavesTheNativeCaptureByteForByte) {
    if (!fs::exists(QV_WEB_HEADLESS))
        GTEST_SKIP() << QV_WEB_HEADLESS << " is missing: scripts/web.sh --build makes it";
    const Case& c = GetParam();
    qvtest::TempDir show;
    std::string data = show.path().string();
    if (c.show == Show::demo) {
        data = QV_DEMO_DATA;
    } else {
        show.write("quorvane.res", fixture::archive());
        std::vector<std::uint8_t> module = s3m::write_s3m(fixture::song());
        // A module that says it is one, cut off inside its headers: the
        // library's own error path, exceptions and all.
        if (c.show == Show::damaged_module) module.resize(0x70);
        show.write("module.qvr", module);
    }

    const Outcome native = run({QV_PROGRAM}, data, c.script, c.extra);
    const Outcome web = run({QV_NODE, QV_WEB_HEADLESS}, data, c.script, c.extra);

    EXPECT_EQ(native.status, c.status) << native.err;
    EXPECT_EQ(web.status, native.status) << web.err;
    EXPECT_EQ(web.out, native.out);
    EXPECT_EQ(unnamed(web.err, "quorvane-headless.js"), unnamed(native.err, "quorvane"));
    ASSERT_EQ(web.names, native.names);
    for (std::size_t i = 0; i < native.names.size(); ++i)
        ASSERT_TRUE(web.bytes[i] == native.bytes[i]) << native.names[i] << " differs";
    EXPECT_TRUE(web.wav == native.wav)
        << "the WAV files differ (" << web.wav.size() << " and " << native.wav.size() << " bytes)";
    if (c.status == 0) {
        // A run that showed the show left frames and music to compare.
        EXPECT_GT(native.names.size(), 100u);
        EXPECT_GT(native.wav.size(), 48000u * 4 * 10);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shows, CrossHost,
    ::testing::Values(Case{"fixture_scripted", Show::fixture, fixture_script, {}, 0},
                      Case{"demo_builtin_tour", Show::demo, "", {}, 0},
                      Case{"stopped_by_max_time", Show::fixture, "", {"--max-time", "3"}, 3},
                      Case{"damaged_module", Show::damaged_module, "", {}, 255}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
