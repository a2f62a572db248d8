// `qvres new`: the demo show's sources, written by the real qvres of the
// build into a scratch folder, pack to the demo archive byte for byte and
// check clean; and the mistakes a show maker makes first in them are named
// by pack and check, in the demo's own font and pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/media_probe.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/pack_on_change.h"

namespace {

namespace fs = std::filesystem;

const std::string demo = QV_DEMO_DATA;

qvtest::RunResult qvres(const qvtest::TempDir& folder, const std::vector<std::string>& args) {
    std::vector<std::string> all = {QVRES_PATH};
    all.insert(all.end(), args.begin(), args.end());
    return qvtest::run_child(all, folder);
}

std::vector<std::string> lines_with(const std::string& text, const std::string& part) {
    std::vector<std::string> out;
    for (const std::string& line : qvtest::lines_of(text))
        if (line.find(part) != std::string::npos) out.push_back(line);
    return out;
}

TEST(DemoStarter, PacksToTheDemoShowByteForByteAndChecksClean) {
    const qvtest::TempDir folder;
    const qvtest::RunResult made = qvres(folder, {"new", "show"});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.err, "");
    EXPECT_EQ(made.out.rfind("qvres: wrote the demo show's sources into show: manifest, the ", 0),
              0u)
        << made.out;
    EXPECT_NE(made.out.find("\n  qvres pack show/quorvane.res show/manifest\n"), std::string::npos)
        << made.out;

    // What it wrote: the manifest, what the manifest names, and the song.
    std::vector<fs::path> want;
    for (const fs::path& p : qvtools::pack_inputs(folder.path() / "show/manifest"))
        want.push_back(fs::relative(p, folder.path() / "show"));
    want.push_back("module.qvr");
    std::vector<fs::path> found;
    for (const auto& e : fs::recursive_directory_iterator(folder.path() / "show"))
        if (!e.is_directory()) found.push_back(fs::relative(e.path(), folder.path() / "show"));
    std::sort(want.begin(), want.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, want);
    EXPECT_GT(found.size(), 25u) << "pictures, texts, the font and its sheet";

    const qvtest::RunResult packed = qvres(folder, {"pack", "show/quorvane.res", "show/manifest"});
    ASSERT_EQ(packed.status, 0) << packed.err;
    EXPECT_EQ(packed.err, "");
    EXPECT_EQ(qvtest::read_bytes(folder.file("show/quorvane.res")),
              qvtest::read_bytes(demo + "/quorvane.res"));
    EXPECT_EQ(qvtest::read_bytes(folder.file("show/module.qvr")),
              qvtest::read_bytes(demo + "/module.qvr"));

    // The manifest checks clean, its pictures' colours and its song too.
    const qvtest::RunResult checked = qvres(folder, {"check", "show/manifest"});
    EXPECT_EQ(checked.status, 0) << checked.out;
    EXPECT_NE(checked.out.find("qvres check: 0 errors, 0 warnings\n"), std::string::npos)
        << checked.out;
    EXPECT_NE(checked.out.find("show/module.qvr: position 4 row 0 at "), std::string::npos)
        << checked.out;

    // A second time into the same folder: refused, and nothing changed.
    const qvtest::RunResult again = qvres(folder, {"new", "show"});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "qvres: show holds files already; qvres new writes only into a new or "
                         "empty folder, and writes over nothing\n");
    EXPECT_EQ(qvtest::read_bytes(folder.file("show/quorvane.res")),
              qvtest::read_bytes(demo + "/quorvane.res"));
}

// Replaces `from` by `to` in the starter's manifest.
void edit_manifest(const fs::path& show, const std::string& from, const std::string& to) {
    std::string text = qvtest::read_text((show / "manifest").string());
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    std::ofstream(show / "manifest", std::ios::binary) << text;
}

// The first mistakes, made in the starter, each named by what the show
// maker runs next: one finding, and the line that says what it means.
TEST(DemoStarter, TheFirstMistakesAreNamed) {
    struct Mistake {
        const char* what;
        void (*make)(const fs::path& show);
        std::vector<std::string> command;
        bool on_standard_error;
        std::string finding; // what the one finding line holds
        std::string also;    // and another line of the output
        int status;
    };
    const Mistake mistakes[] = {
        {"a text left out of the manifest: pack names the one error",
         [](const fs::path& show) {
             edit_manifest(show, "contacts.txt  file     texts/contacts.txt\n", "");
         },
         {"pack", "show/quorvane.res", "show/manifest"},
         true,
         "contacts.txt: error: the show opens this entry (menu entry 5's text) and it is missing",
         "\nqvres: the show cannot run show/quorvane.res as it is: 1 error above\n",
         0},
        {"a slide's palette from another PNG",
         [](const fs::path& show) {
             edit_manifest(show, "debut2.pal    palette  debut2.png",
                           "debut2.pal    palette  debut3.png");
         },
         {"pack", "show/quorvane.res", "show/manifest"},
         true,
         "debut2.raw: warning: its pixels come from debut2.png and the colours it is shown "
         "under (debut2.pal) from debut3.png, which differ in ",
         "",
         0},
        {"UTF-8 in a text, whose second byte the demo font has a glyph for",
         [](const fs::path& show) {
             std::ofstream(show / "texts/general.txt", std::ios::app | std::ios::binary)
                 << "Caf\xC3\xA9\r\n";
         },
         {"check", "show/manifest"},
         false,
         ": warning: the text is UTF-8 here (\xC3\xA9 (C3h A9h) at column 4), but the show draws "
         "single bytes",
         "",
         0},
        {"a song cut to 3000 bytes",
         [](const fs::path& show) { fs::resize_file(show / "module.qvr", 3000); },
         {"check", "show/manifest"},
         false,
         "show/module.qvr: error: the file is cut short: its 3000 bytes end before ",
         "\nqvres check: 1 error, 0 warnings\n",
         1},
    };
    for (const Mistake& m : mistakes) {
        SCOPED_TRACE(m.what);
        const qvtest::TempDir folder;
        ASSERT_EQ(qvres(folder, {"new", "show"}).status, 0);
        m.make(folder.path() / "show");
        const qvtest::RunResult r = qvres(folder, m.command);
        EXPECT_EQ(r.status, m.status) << r.out << r.err;
        const std::string& text = m.on_standard_error ? r.err : r.out;
        std::vector<std::string> findings = lines_with(text, ": error: ");
        for (const std::string& w : lines_with(text, ": warning: "))
            findings.push_back(w);
        ASSERT_EQ(findings.size(), 1u) << text;
        EXPECT_NE(findings[0].find(m.finding), std::string::npos) << findings[0];
        EXPECT_NE(text.find(m.also), std::string::npos) << text;
    }
}

} // namespace
