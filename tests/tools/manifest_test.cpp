// The manifest: its lines, the names and kinds pack refuses, and the reasons
// a line's sources cannot be made.
#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "tests/tools/png_fixture.h"
#include "tools/lib/kinds.h"
#include "tools/lib/manifest.h"

using namespace qvtest;
using qvtools::Bytes;
using qvtools::ManifestLine;

namespace {

// Blank lines, whitespace-only lines and '#' lines are skipped but still counted, so each kept
// line carries its place in the file. Words may be split by spaces or tabs, and a '#' that starts
// a word ends the line. In the second kept line, "# two sources" is therefore dropped, and the
// line keeps two sources.
TEST(Manifest, ParsesWordsCommentsAndBlankLines) {
    std::vector<ManifestLine> lines;
    qvtools::ManifestProblem problem;
    ASSERT_TRUE(qvtools::parse_manifest("# the texts\n"
                                        "\n"
                                        "general.txt file texts/general.txt\n"
                                        "   \t\n"
                                        "  f.raw\tpicture  a.png b.png  # two sources\n"
                                        "x#y file x#y\n",
                                        lines, problem))
        << problem.reason;
    ASSERT_EQ(lines.size(), 3u);
    // 3 rather than 1, because the comment line and the blank line before it are counted.
    EXPECT_EQ(lines[0].line_number, 3);
    EXPECT_EQ(lines[0].name, "general.txt");
    EXPECT_EQ(lines[0].kind, "file");
    EXPECT_EQ(lines[0].sources, std::vector<std::string>{"texts/general.txt"});
    EXPECT_EQ(lines[1].line_number, 5);
    EXPECT_EQ(lines[1].kind, "picture");
    EXPECT_EQ(lines[1].sources, (std::vector<std::string>{"a.png", "b.png"}));
    EXPECT_EQ(lines[2].name, "x#y"); // '#' inside a word is part of it
}

TEST(Manifest, ALineWithoutKindIsAnError) {
    std::vector<ManifestLine> lines;
    qvtools::ManifestProblem problem;
    // The first line parses. The parse stops at "lonely", which has a name but no kind, and the
    // problem records that line's number.
    EXPECT_FALSE(qvtools::parse_manifest("a file a\nlonely\n", lines, problem));
    EXPECT_EQ(problem.line_number, 2);
    EXPECT_EQ(problem.reason, "expected NAME KIND SOURCE..., found only 'lonely'");
}

// One manifest for the pack test, with the exact problem text expected for it.
struct PackCase {
    const char* manifest;
    const char* problems; // each after "MANIFEST", one a line; empty when it packs
};

// Every problem of a manifest, as qvres prints them.
std::string problems_of(const std::string& manifest, std::vector<qvtools::MadeEntry>& made) {
    std::vector<qvtools::ManifestProblem> problems;
    // make_manifest_entries collects every problem rather than stopping at the first. The caller
    // gets each one back as describe renders it, one per line.
    const bool ok = qvtools::make_manifest_entries(manifest, made, problems);
    std::string text;
    for (const qvtools::ManifestProblem& p : problems)
        text += qvtools::describe(manifest, p) + "\n";
    // Success and an empty problem list must go together: no failure without a reason, and no
    // reason without a failure.
    EXPECT_EQ(ok, problems.empty());
    return text;
}

// What the archive cannot hold, what extract would refuse, and what the show
// would read as another kind than the manifest says.
TEST(Manifest, PackRefusesWhatTheArchiveOrTheShowCannotUse) {
    // Only the first case packs. The second repeats a name whose only difference is the case of
    // A-Z, which counts as a duplicate. The remaining cases cover unknown kinds, wrong source
    // counts, names over 14 characters, names extract refuses, and extensions that contradict the
    // kind.
    const PackCase cases[] = {
        {"a.txt file a.txt\nB.TXT file sub/b.txt\n", ""},
        {"a.txt file a.txt\nA.TXT file a.txt\n",
         ":2: entry 'A.TXT' is already in the archive (line 1); names are equal whatever the "
         "case of A-Z, and the show reads only the first\n"},
        {"a.txt png a.txt\n",
         ":1: unknown kind 'png' (known: file picture palette sprites font logo)\n"},
        {"a.txt file\n", ":1: kind 'file' takes 1 source(s), found 0\n"},
        {"a.txt file a.txt a.txt\n", ":1: kind 'file' takes 1 source(s), found 2\n"},
        {"fifteen.chars.x file a.txt\n",
         ":1: entry name 'fifteen.chars.x' is longer than 14 characters\n"},
        // Names that extract would refuse.
        {"../up.txt file a.txt\n",
         ":1: entry name '../up.txt': name holds a path separator, which qvres extract "
         "refuses; give the entry a plain file name\n"},
        {"a/b file a.txt\n", ":1: entry name 'a/b': name holds a path separator, which qvres "
                             "extract refuses; give the entry a plain file name\n"},
        {"a\\b file a.txt\n", ":1: entry name 'a\\b': name holds a path separator, which qvres "
                              "extract refuses; give the entry a plain file name\n"},
        {"..x file a.txt\n", ":1: entry name '..x': name holds '..', which qvres extract "
                             "refuses; give the entry a plain file name\n"},
        {". file a.txt\n", ":1: entry name '.': name of the folder itself, which qvres extract "
                           "refuses; give the entry a plain file name\n"},
        // The extension decides how the show reads an entry.
        {"debut2.raw palette a.png\n",
         ":1: entry 'debut2.raw' ends in .raw, which is kind 'picture', not 'palette'; give it "
         "kind 'picture', or a name ending in .pal\n"},
        {"MENU1.PAL picture a.png\n",
         ":1: entry 'MENU1.PAL' ends in .pal, which is kind 'palette', not 'picture'; give it "
         "kind 'palette', or a name ending in .raw\n"},
        {"f.raw file a.txt\n", ":1: entry 'f.raw' ends in .raw, which is kind 'picture', not "
                               "'file'; give it kind 'picture', or a name that does not end "
                               "in .raw\n"},
        {"cursor.png sprites a.png\n",
         ":1: entry 'cursor.png' has kind 'sprites', whose entry names end in .spc; name it so, "
         "or give it kind 'file'\n"},
        {"font.fnt logo a.png\n", ":1: entry 'font.fnt' ends in .fnt, which is kind 'font', not "
                                  "'logo'; give it kind 'font', or a name ending in .spr\n"},
        {"skelwyn.spr font a.font\n",
         ":1: entry 'skelwyn.spr' ends in .spr, which is kind 'logo', not 'font'; give it kind "
         "'logo', or a name ending in .fnt\n"},
        {"buttons.spc file a.txt\n",
         ":1: entry 'buttons.spc' ends in .spc, which is kind 'sprites', not 'file'; give it "
         "kind 'sprites', or a name that does not end in .spc\n"},
        // An empty manifest packs nothing the show could use.
        {"# only a comment\n\n",
         ": the manifest names no entry; write one line NAME KIND SOURCE... for each entry of "
         "the archive\n"},
        // Every refused line is named, not only the first.
        {"a/b file a.txt\nok.txt file a.txt\nx.raw file a.txt\n",
         ":1: entry name 'a/b': name holds a path separator, which qvres extract refuses; give "
         "the entry a plain file name\n"
         ":3: entry 'x.raw' ends in .raw, which is kind 'picture', not 'file'; give it kind "
         "'picture', or a name that does not end in .raw\n"},
    };
    for (const PackCase& c : cases) {
        TempDir dir;
        // Every case gets the same fresh folder: a.txt with a CRLF ending and sub/b.txt. A source
        // named by a manifest exists unless a case names one that does not.
        dir.write("a.txt", std::string("alpha\r\n"));
        std::filesystem::create_directory(dir.path() / "sub");
        dir.write("sub/b.txt", std::string("beta"));
        std::string manifest = dir.write("m.txt", std::string(c.manifest));
        std::vector<qvtools::MadeEntry> made;
        std::string want;
        // Each expected problem line gets the manifest's full path in front, which is how describe
        // prints it. For example, ":1: unknown kind..." becomes "<dir>/m.txt:1: unknown kind...".
        for (std::string rest = c.problems; !rest.empty();) {
            // Each problem string ends in '\n', so end points just past the current line.
            const std::size_t end = rest.find('\n') + 1;
            want += manifest + rest.substr(0, end);
            rest.erase(0, end);
        }
        EXPECT_EQ(problems_of(manifest, made), want) << c.manifest;
        if (want.empty()) {
            ASSERT_EQ(made.size(), 2u);
            EXPECT_EQ(made[1].name, "B.TXT");
            EXPECT_EQ(made[1].line_number, 2);
            EXPECT_EQ(made[1].converted.bytes, Bytes({'b', 'e', 't', 'a'}));
        }
    }
}

// A source that cannot be read says why, whatever its kind; a font's sheet
// is named with its .font file and line.
TEST(Manifest, AMissingSourceSaysWhy) {
    TempDir dir;
    write_png(dir, "glyphs.png", indexed_picture(8, 4, 2, [](int, int) { return 1; }));
    dir.write("f.font", std::string("# a font\ncell 4 4\nsheet gone.png\ncolumns 2\n"
                                    "chars 65 66\nspace 2\n"));
    struct Case {
        const char* line;
        std::string problem;
    } cases[] = {
        {"a.txt file gone.txt",
         ":1: cannot open '" + dir.file("gone.txt") + "': No such file or directory"},
        {"a.raw picture gone.png",
         ":1: cannot open '" + dir.file("gone.png") + "': No such file or directory"},
        {"a.spc sprites glyphs.png gone.png",
         ":1: cannot open '" + dir.file("gone.png") + "': No such file or directory"},
        {"a.fnt font f.font", ":1: " + dir.file("f.font") + ":3: sheet 'gone.png': cannot open '" +
                                  dir.file("gone.png") + "': No such file or directory"},
        {"a.fnt font gone.font",
         ":1: cannot open '" + dir.file("gone.font") + "': No such file or directory"},
    };
    // The same m.txt is rewritten for each case, and its one line fails on a missing source. The
    // first problem must be the only one, and no entry may be made.
    for (const Case& c : cases) {
        const std::string manifest = dir.write("m.txt", std::string(c.line) + "\n");
        std::vector<qvtools::MadeEntry> made;
        EXPECT_EQ(problems_of(manifest, made), manifest + c.problem + "\n");
        EXPECT_TRUE(made.empty());
    }
    // The manifest itself is missing, inside a folder that does not exist. The problem then has
    // neither a line number nor the manifest path before it.
    const std::string gone = dir.file("none/m.txt");
    std::vector<qvtools::MadeEntry> made;
    EXPECT_EQ(problems_of(gone, made), "cannot open '" + gone + "': No such file or directory\n");
}

TEST(Kinds, EveryKindIsFoundByItsNameAndItsExtension) {
    // Each kind in the table must be reachable three ways: by its manifest name, by its show kind,
    // and by its entry extension. min_sources may not exceed max_sources.
    for (const qvtools::Kind& k : qvtools::kinds()) {
        EXPECT_EQ(qvtools::kind_named(k.name), &k);
        EXPECT_EQ(&qvtools::kind_for(k.show_kind), &k);
        EXPECT_LE(k.min_sources, k.max_sources);
        // The kind without an extension is the one kind_of_entry gives a name with no dot, such as
        // "readme". It has no PNG view.
        if (k.extension == nullptr) {
            EXPECT_EQ(&qvtools::kind_of_entry("readme"), &k);
            EXPECT_EQ(k.view, nullptr);
        } else {
            EXPECT_EQ(&qvtools::kind_of_entry(std::string("x") + k.extension), &k);
            // Extensions match whatever the case of A-Z. For example, "x.pal" and "X.PAL" must
            // both give the palette kind.
            std::string upper = std::string("X") + k.extension;
            for (char& c : upper)
                if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
            EXPECT_EQ(&qvtools::kind_of_entry(upper), &k) << upper;
            EXPECT_NE(k.view, nullptr) << k.name;
        }
    }
    EXPECT_EQ(qvtools::kind_named("nope"), nullptr);
    EXPECT_STREQ(qvtools::kind_of_entry("general.txt").name, "file");
    // Only a whole trailing extension counts: ".rawx" is not ".raw", so "x.rawx" falls to the file
    // kind.
    EXPECT_STREQ(qvtools::kind_of_entry("x.rawx").name, "file");
}

// Every entry the show opens has the kind its name says.
TEST(Kinds, TheShowsEntriesHaveTheKindsTheirNamesSay) {
    // show_entries lists the names the show opens and the kind it reads each one as. Naming an
    // entry that way in a manifest must therefore give the kind the show expects.
    for (const ShowEntry& e : show_entries)
        EXPECT_EQ(qvtools::kind_of_entry(e.name).show_kind, e.kind) << e.name;
}

} // namespace
