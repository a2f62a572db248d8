// qvres end to end: the real program on small archives built here.
#include <gtest/gtest.h>

#include <algorithm>

#include "show/show_content.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/png_fixture.h"
#include "tests/tools/qvres_run.h"
#include "tools/lib/archive_writer.h"
#include "tools/lib/check.h"
#include "tools/lib/levels.h"

using namespace qvtest;
using qvtools::Bytes;

namespace {

// The bytes as a std::string, for comparing with a command's output.
std::string str(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// Exactly n bytes of CRLF rows "row 0", "row 1" and so on. The last row is cut wherever n falls,
// so text_of(3000) can end in the middle of a row.
Bytes text_of(std::size_t n) {
    Bytes out;
    for (int i = 0; out.size() < n; ++i) {
        std::string l = "row " + std::to_string(i) + "\r\n";
        out.insert(out.end(), l.begin(), l.end());
    }
    out.resize(n);
    return out;
}

// Sources and a manifest for three entries, one in a subfolder.
struct Sources {
    TempDir dir;
    // Three entries: text, a 64000-byte source from noise, and an empty one. EMPTY checks that a
    // zero-byte entry survives pack, list, cat, extract and verify.
    std::vector<std::pair<std::string, Bytes>> entries = {
        {"general.txt", text_of(3000)}, {"mask.bin", noise(64000)}, {"EMPTY", {}}};
    std::string manifest, archive;

    Sources() {
        std::filesystem::create_directory(dir.path() / "src");
        dir.write("src/general.txt", entries[0].second);
        dir.write("src/mask.bin", entries[1].second);
        dir.write("src/empty", entries[2].second);
        // The manifest mixes a comment, a blank line, runs of spaces, a trailing comment and a tab
        // separator. Pack must accept all of these.
        manifest = dir.write("content.txt", std::string("# demo\n"
                                                        "general.txt file src/general.txt\n"
                                                        "\n"
                                                        "mask.bin  file src/mask.bin # a mask\n"
                                                        "EMPTY\tfile src/empty\n"));
        archive = dir.file("demo.res");
    }
};

// What pack names of the 24 entries the show opens when none is there: the
// first three, as check names them.
std::string missing_entries_named() {
    // Checking an archive with no entries gives one error for each entry the show opens, in the
    // order of show_entries. The first three are the lines pack prints before its summary.
    qvtools::CheckReport report;
    qvtools::check_entries({}, report);
    std::string named;
    for (std::size_t i = 0; i < 3 && i < report.findings.size(); ++i) {
        EXPECT_EQ(report.findings[i].where, show_entries[i].name);
        named += qvtools::describe(report.findings[i]) + "\n";
    }
    return named;
}

// One pack, then each reading command run against the same archive by the real binary.
TEST(Qvres, PackListCatExtractVerify) {
    Sources s;
    Outcome pack = qvres(s.dir, {"pack", s.archive, s.manifest});
    ASSERT_EQ(pack.status, 0) << pack.err;
    // Packed, and what check finds: two entries the show never opens, and
    // the 24 it opens that are missing.
    const std::string never = ": warning: the show never opens this entry; check its name "
                              "against the show's list (docs/authoring.md), or leave it out\n";
    // general.txt is one of the names the show opens, so only mask.bin and EMPTY get the "never
    // opens" warning. These follow the three missing entries and come before the summary line that
    // counts 24 errors.
    EXPECT_EQ(pack.err, missing_entries_named() + "mask.bin" + never + "EMPTY" + never +
                            "qvres: the show cannot run " + s.archive +
                            " as it is: 24 errors, the first 3 above (qvres check " + s.archive +
                            " names them all)\n");

    std::string want;
    std::uint32_t offset = 0;
    for (const auto& [name, bytes] : s.entries) {
        // Each list row gives the name padded to 14, the size, the compressed size, the offset and
        // a final 0. Entries sit back to back, so an entry's offset is the sum of the compressed
        // sizes before it. general.txt is at 0, and mask.bin at general.txt's compressed size.
        auto packed = static_cast<std::uint32_t>(qvtools::zlib_compress(bytes).size());
        char line[100];
        std::snprintf(line, sizeof line, "%-14s %10zu %10u %10u %10u\n", name.c_str(), bytes.size(),
                      packed, offset, 0u);
        want += line;
        offset += packed;
    }
    Outcome list = qvres(s.dir, {"list", s.archive});
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, want);

    for (const auto& [name, bytes] : s.entries) {
        Outcome cat = qvres(s.dir, {"cat", s.archive, name});
        EXPECT_EQ(cat.status, 0) << cat.err;
        EXPECT_EQ(cat.out, str(bytes)) << name;
    }
    // Lookup by name ignores the case of A-Z, so GENERAL.TXT finds general.txt.
    Outcome folded = qvres(s.dir, {"cat", s.archive, "GENERAL.TXT"});
    EXPECT_EQ(folded.out, str(s.entries[0].second));

    // The target folder out/deep does not exist beforehand, so extract must create the folders
    // along the path.
    Outcome extract = qvres(s.dir, {"extract", s.archive, s.dir.file("out/deep")});
    EXPECT_EQ(extract.status, 0) << extract.err;
    for (const auto& [name, bytes] : s.entries)
        EXPECT_EQ(read_bytes(s.dir.file("out/deep/" + name)), bytes);

    Outcome verify = qvres(s.dir, {"verify", s.archive});
    EXPECT_EQ(verify.status, 0) << verify.err;
    EXPECT_EQ(verify.out, "3 entries, all good\n");
}

// A missing entry must leave stdout empty, so a pipe reading cat's output gets nothing. The status
// is 1, and the reason goes to stderr only.
TEST(Qvres, CatOfAMissingEntryKeepsStandardOutputClean) {
    Sources s;
    ASSERT_EQ(qvres(s.dir, {"pack", s.archive, s.manifest}).status, 0);
    Outcome cat = qvres(s.dir, {"cat", s.archive, "menu1.pal"});
    EXPECT_EQ(cat.status, 1);
    EXPECT_EQ(cat.out, "");
    EXPECT_EQ(cat.err, "Unable to open 'menu1.pal' in ressources !\n");
}

TEST(Qvres, HelpOnTheToolAndEveryCommand) {
    TempDir dir;
    for (std::vector<std::string> args :
         std::vector<std::vector<std::string>>{{"--help"},
                                               {"list", "--help"},
                                               {"cat", "--help"},
                                               {"extract", "--help"},
                                               {"pack", "--help"},
                                               {"check", "--help"},
                                               {"verify", "--help"}}) {
        Outcome r = qvres(dir, args);
        EXPECT_EQ(r.status, 0) << args[0];
        EXPECT_NE(r.out.find("Usage: qvres"), std::string::npos) << r.out;
    }
    const std::string pack_help = qvres(dir, {"pack", "--help"}).out;
    EXPECT_NE(pack_help.find("file  (any other)  the source file stored as it is"),
              std::string::npos)
        << pack_help;
    EXPECT_NE(pack_help.find("picture  .raw  a 320x200 indexed PNG"), std::string::npos)
        << pack_help;
    // --module takes a song file, and says so.
    const std::string check_help = qvres(dir, {"check", "--help"}).out;
    EXPECT_NE(check_help.find("--module SONG"), std::string::npos) << check_help;
    EXPECT_NE(check_help.find("a song file"), std::string::npos) << check_help;
    // A missing command or missing argument is a usage error with status 2, as is an unknown
    // command below. Failures on archives are status 1.
    EXPECT_EQ(qvres(dir, {}).status, 2);
    EXPECT_EQ(qvres(dir, {"list"}).status, 2);
    const Outcome version = qvres(dir, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("qvres ") + QV_VERSION + "\n");
}

// --help-all (what the manual page is made from): every command with its
// usage, its arguments and options, and its closing notes.
TEST(Qvres, HelpAllHoldsEveryCommandItsOptionsAndNotes) {
    TempDir dir;
    const Outcome all = qvres(dir, {"--help-all"});
    EXPECT_EQ(all.status, 0);
    EXPECT_EQ(all.err, "");
    for (const char* part :
         {"\nqvres list ARCHIVE:\n", "\nqvres cat ARCHIVE NAME:\n",
          "\nqvres extract ARCHIVE DIR [--png]:\n  Write every entry",
          "\n  --png         also write PNG views", "\n  Entries whose names are empty",
          "\nqvres pack ARCHIVE MANIFEST [--watch]:\n", "\n  --watch       pack, then pack again",
          "\n    file  (any other)  the source file", "\nqvres verify ARCHIVE:\n",
          "\nqvres check FILE [--module SONG]:\n", "\n  --module SONG  a song file",
          "\n  --version "})
        EXPECT_NE(all.out.find(part), std::string::npos) << part << "\n" << all.out;
    // The help flags themselves are the tool's, not each command's.
    EXPECT_EQ(all.out.find("  --help-all    Print"), std::string::npos) << all.out;
    EXPECT_EQ(qvres(dir, {"frobnicate"}).status, 2);
}

// Names that would leave DIR are refused, one line each; the rest is
// extracted and the status is 1.
TEST(Qvres, ExtractWritesOnlyInsideDir) {
    TempDir dir;
    qvtools::ArchiveWriter w;
    std::string error;
    // EMPTYNAME is later blanked in the built bytes. GOOD.TXT repeats good.txt up to case.
    // link.txt meets a planted symlink. Only good.txt and last.txt can be written, which gives "2
    // of 10".
    const std::vector<std::string> names = {"good.txt", "EMPTYNAME", "../escape", "a/b",
                                            "a\\b",     "..",        "x..y",      "GOOD.TXT",
                                            "link.txt", "last.txt"};
    for (const std::string& n : names)
        ASSERT_TRUE(w.add(n, Bytes(n.begin(), n.end()), 0, error));
    Bytes b = w.build();
    // Records of 31 bytes are counted back from a 4-byte end to reach the record of entry 1,
    // EMPTYNAME. Its first 15 bytes are zeroed, and extract reports that entry with an empty name.
    std::size_t empty_record = b.size() - 4 - 31 * names.size() + 31 * 1;
    std::fill(b.begin() + empty_record, b.begin() + empty_record + 15, 0);
    std::string archive = dir.write("evil.res", b);
    std::filesystem::create_directory(dir.path() / "out");
    std::string outside = dir.write("outside.txt", std::string("untouched"));
    // The symlink in out points at a file outside out. Extract must not write through it, and
    // outside.txt must keep its bytes.
    std::filesystem::create_symlink(outside, dir.path() / "out" / "link.txt");

    Outcome r = qvres(dir, {"extract", archive, dir.file("out")});
    EXPECT_EQ(r.status, 1);
    const char* refusals[] = {
        "qvres: refusing entry 1 '': empty name\n",
        "qvres: refusing entry 2 '../escape': name holds a path separator\n",
        "qvres: refusing entry 3 'a/b': name holds a path separator\n",
        "qvres: refusing entry 4 'a\\x5cb': name holds a path separator\n",
        "qvres: refusing entry 5 '..': name holds '..'\n",
        "qvres: refusing entry 6 'x..y': name holds '..'\n",
        // One line in two pieces; the parentheses tell clang the joining is meant.
        ("qvres: refusing entry 7 'GOOD.TXT': an earlier entry has the same name, and only that "
         "one is ever read\n"),
    };
    // Each refusal is checked alone, because lines about other entries sit between them. The
    // backslash is printed escaped as \x5c.
    for (const char* line : refusals)
        EXPECT_NE(r.err.find(line), std::string::npos) << line << r.err;
    EXPECT_NE(r.err.find("qvres: cannot write '" + dir.file("out") + "/link.txt'"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(read_bytes(outside), Bytes({'u', 'n', 't', 'o', 'u', 'c', 'h', 'e', 'd'}));
    EXPECT_EQ(str(read_bytes(dir.file("out/good.txt"))), "good.txt");
    EXPECT_EQ(str(read_bytes(dir.file("out/last.txt"))), "last.txt");
    EXPECT_FALSE(std::filesystem::exists(dir.file("escape")));
    EXPECT_EQ(r.out, "extracted 2 of 10 entries into " + dir.file("out") + "\n");
}

// verify names every bad entry and only those.
TEST(Qvres, VerifyNamesTheBadEntries) {
    TempDir dir;
    qvtools::ArchiveWriter w;
    std::string error;
    Bytes data = text_of(5000);
    Bytes packed = qvtools::zlib_compress(data);
    Bytes bad_sum = packed;
    // Flipping the last bit of the zlib stream changes its Adler-32 checksum, while the data
    // inflates to full length.
    bad_sum.back() ^= 1;
    Bytes cut(packed.begin(), packed.end() - 20);
    // add_packed stores already-compressed bytes under a declared size. "short" declares 5100 for
    // 5000 bytes, "long" declares 4000, and "cut" loses its last 20 compressed bytes.
    ASSERT_TRUE(w.add_packed("good", packed, 5000, 0, error));
    ASSERT_TRUE(w.add_packed("short", packed, 5100, 0, error));
    ASSERT_TRUE(w.add_packed("long", packed, 4000, 0, error));
    ASSERT_TRUE(w.add_packed("checksum", bad_sum, 5000, 0, error));
    ASSERT_TRUE(w.add_packed("cut", cut, 5000, 0, error));
    ASSERT_TRUE(w.add_packed("good2", packed, 5000, 0, error));
    std::string archive = dir.write("v.res", w.build());
    Outcome r = qvres(dir, {"verify", archive});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("qvres: entry 'short' inflates to 5000 of its 5100 bytes\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(
        r.err.find("qvres: entry 'long' holds more data than its 4000 bytes, or a bad checksum\n"),
        std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("qvres: entry 'checksum' "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("qvres: entry 'cut' inflates to "), std::string::npos) << r.err;
    // One search for "'good" covers both good and good2. Neither good entry may be named.
    EXPECT_EQ(r.err.find("'good"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("qvres: 4 of 6 entries are bad\n"), std::string::npos) << r.err;
}

// Every command answers a damaged or missing archive with a clear line and a
// non-zero status.
TEST(Qvres, DamagedArchivesGetALineAndAStatus) {
    TempDir dir;
    qvtools::ArchiveWriter w;
    std::string error;
    ASSERT_TRUE(w.add("a", Bytes(100, 'a'), 0, error));
    Bytes good = w.build();
    Bytes huge_count = good;
    // Setting the last byte to 0x7F gives an entry count far beyond what the file holds.
    huge_count[huge_count.size() - 1] = 0x7F;
    Bytes no_end = good;
    // These 15 bytes near the end are filled with 'n', so the entry's name has no terminating
    // zero.
    std::fill(no_end.end() - 35, no_end.end() - 20, 'n');
    const std::vector<std::pair<std::string, Bytes>> archives = {
        {"short.res", Bytes{1, 0}}, {"count.res", huge_count}, {"name.res", no_end}};
    for (const auto& [file, bytes] : archives) {
        std::string path = dir.write(file, bytes);
        for (std::vector<std::string> args :
             std::vector<std::vector<std::string>>{{"list", path},
                                                   {"cat", path, "a"},
                                                   {"extract", path, dir.file("x")},
                                                   {"verify", path}}) {
            Outcome r = qvres(dir, args);
            EXPECT_EQ(r.status, 1) << file << " " << args[0];
            // rfind(prefix, 0) == 0 means the error starts with the archive's path. Exactly one
            // '\n' means a single line, whatever the command.
            EXPECT_EQ(r.err.rfind("IRESFILE:" + path + ": ", 0), 0u) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
    }
    // A file that cannot be opened gets qvres's own message, not the archive reader's "IRESFILE:"
    // line.
    Outcome missing = qvres(dir, {"list", dir.file("none.res")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "qvres: cannot open archive '" + dir.file("none.res") +
                               "': No such file or directory\n");
}

TEST(Qvres, PackRefusesABadManifestAndWritesNothing) {
    Sources s;
    std::string bad =
        s.dir.write("bad.txt", std::string("a file src/general.txt\nb file src/nothing\n"));
    Outcome r = qvres(s.dir, {"pack", s.archive, bad});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("qvres: " + bad + ":2: cannot open '", 0), 0u) << r.err;
    EXPECT_FALSE(std::filesystem::exists(s.archive));
}

// Every kind packed by the real tool from PNG and font sources, and extracted
// back as PNG views equal to the sources, pixel for pixel.
TEST(Qvres, PackEveryKindAndExtractPngViews) {
    TempDir dir;
    // A full 320x200 picture under 256 colours. The same PNG is the source of both menu1.raw and
    // menu1.pal.
    auto picture = indexed_picture(320, 200, 256, [](int x, int y) { return (x + 3 * y) & 255; });
    auto sprite_a = indexed_picture(3, 2, 8, [](int x, int y) { return x + y; });
    auto sprite_b = indexed_picture(5, 4, 8, [](int x, int) { return x; });
    auto logo = indexed_picture(16, 3, 8, [](int x, int y) { return (x + y) & 7; });
    // Two 4x4 cells side by side. Only row 1 of the left cell is set, which shows whether the
    // cells come back in place.
    auto glyphs = indexed_picture(8, 4, 2, [](int x, int y) { return x < 4 && y == 1 ? 1 : 0; });
    write_png(dir, "menu1.png", picture);
    write_png(dir, "a.png", sprite_a);
    write_png(dir, "b.png", sprite_b);
    write_png(dir, "logo.png", logo);
    write_png(dir, "glyphs.png", glyphs);
    dir.write("f.font", std::string("sheet glyphs.png\ncell 4 4\ncolumns 2\nchars 65 66\n"
                                    "space 2\n"));
    std::string manifest = dir.write("m.txt", std::string("menu1.raw picture menu1.png\n"
                                                          "menu1.pal palette menu1.png\n"
                                                          "buttons.spc sprites a.png b.png\n"
                                                          "font.fnt font f.font\n"
                                                          "skelwyn.spr logo logo.png\n"
                                                          "skelwyn.pal palette logo.png\n"
                                                          "note.txt file f.font\n"));
    Outcome pack = qvres(dir, {"pack", dir.file("a.res"), manifest});
    ASSERT_EQ(pack.status, 0) << pack.err;
    EXPECT_EQ(pack.out, "packed 7 entries into " + dir.file("a.res") + "\n");

    // A link planted under a view's name is replaced, never written through.
    std::filesystem::create_directory(dir.path() / "out");
    std::string outside = dir.write("outside.txt", std::string("untouched"));
    std::filesystem::create_symlink(outside, dir.path() / "out" / "menu1.raw.png");

    // --png comes before the archive here; the help shows it after DIR, so both positions are
    // accepted.
    Outcome r = qvres(dir, {"extract", "--png", dir.file("a.res"), dir.file("out")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "extracted 7 of 7 entries into " + dir.file("out") + ", 7 PNG views\n");
    EXPECT_EQ(str(read_bytes(outside)), "untouched");
    EXPECT_FALSE(std::filesystem::is_symlink(dir.path() / "out" / "menu1.raw.png"));

    auto out = [&](const std::string& name) { return read_png(dir.file("out/" + name)); };
    // Palettes are stored at DAC precision, so a round trip through level_to_dac and
    // level_from_dac gives what comes back. The palette is padded with zeros to 256 colours (768
    // bytes), because a view always holds a full palette.
    auto dac_exact = [](std::vector<std::uint8_t> rgb8) {
        for (auto& v : rgb8)
            v = qvtools::level_from_dac(qvtools::level_to_dac(v));
        rgb8.resize(768, 0);
        return rgb8;
    };
    platform::IndexedPng back = out("menu1.raw.png");
    EXPECT_EQ(back.pixels, picture.pixels);
    EXPECT_EQ(back.palette, dac_exact(picture.palette));
    EXPECT_EQ(out("menu1.pal.png").palette, dac_exact(picture.palette));
    EXPECT_EQ(out("buttons.spc.0.png").pixels, sprite_a.pixels);
    EXPECT_EQ(out("buttons.spc.1.png").pixels, sprite_b.pixels);
    // A sprite view carries grey_png_palette, not the colours of its source PNG.
    EXPECT_EQ(out("buttons.spc.1.png").palette, qvtools::grey_png_palette());
    back = out("skelwyn.spr.png");
    EXPECT_EQ(back.pixels, logo.pixels);
    EXPECT_EQ(back.palette, dac_exact(logo.palette));
    back = out("font.fnt.png");
    // The rebuilt .font uses 16 columns of 4-pixel cells, so the sheet is 64 wide. Only its first
    // 8x4 pixels are compared, where the two glyphs 'A' (65) and 'B' (66) sit as in the 2-column
    // source.
    ASSERT_EQ(back.width, 16 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(back.pixels[std::size_t(y * back.width + x)], glyphs.pixels[y * 8 + x]);
    EXPECT_EQ(str(read_bytes(dir.file("out/font.fnt.font"))),
              "# rebuilt from a .fnt by qvres extract --png\nsheet font.fnt.png\ncell 4 4\n"
              "columns 16\nchars 65 66\nspace 2\n");
    // The file kind stores its source as it is, even a .font file.
    EXPECT_EQ(str(read_bytes(dir.file("out/note.txt"))), str(read_bytes(dir.file("f.font"))));

    // A refusal at pack time names the file and the reason.
    dir.write("m2.txt", std::string("skelwyn.spr logo menu1.png\n"));
    Outcome bad = qvres(dir, {"pack", dir.file("b.res"), dir.file("m2.txt")});
    EXPECT_EQ(bad.status, 1);
    // The logo kind is refused for a picture too large for what the show reads. The message names
    // the manifest line, then the PNG, then both byte counts.
    EXPECT_EQ(bad.err, "qvres: " + dir.file("m2.txt") + ":1: " + dir.file("menu1.png") +
                           ": the logo is 320x200 pixels: its header and three planes take "
                           "24016 bytes, and the show reads only 8992\n");
}

// A view that cannot be made is named, the entry itself is still extracted,
// and the status says something is missing.
TEST(Qvres, ExtractPngNamesEntriesThatCannotBeViewed) {
    TempDir dir;
    qvtools::ArchiveWriter w;
    std::string error;
    // A .raw entry of 100 bytes cannot be viewed as a picture. Its view name, short.raw.png, is
    // already taken by a real entry, and that entry must be extracted with its own bytes.
    ASSERT_TRUE(w.add("short.raw", Bytes(100, 1), 0, error));
    ASSERT_TRUE(w.add("short.raw.png", Bytes(3, 2), 0, error));
    std::string archive = dir.write("v.res", w.build());
    Outcome r = qvres(dir, {"extract", "--png", archive, dir.file("out")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "qvres: no view of entry 'short.raw': a picture is 320x200, 64000 bytes; "
                     "this entry is 100\n");
    EXPECT_EQ(read_bytes(dir.file("out/short.raw")), Bytes(100, 1));
    EXPECT_EQ(read_bytes(dir.file("out/short.raw.png")), Bytes(3, 2));
}

} // namespace

namespace {

// One refused pack: a label for failure messages, the manifest text, and the exact error line.
struct RefusedPack {
    const char* what;
    std::string manifest;
    std::string err; // after "qvres: "; MANIFEST stands for the manifest's path
};

// What the show cannot use is refused before anything is written, and an
// archive already there under that name stays as it was.
TEST(Qvres, RefusedPacksLeaveAnExistingArchiveAsItWas) {
    TempDir dir;
    write_png(dir, "slide.png", indexed_picture(320, 200, 16, [](int x, int) { return x & 15; }));
    write_png(dir, "glyphs.png", indexed_picture(8, 4, 2, [](int, int) { return 1; }));
    dir.write("a.txt", std::string("alpha\r\n"));
    dir.write("lost.font", std::string("sheet lost.png\ncell 4 4\ncolumns 2\nchars 65 66\n"
                                       "space 2\n"));
    const std::string name_advice = ", which qvres extract refuses; give the entry a plain file "
                                    "name";
    const RefusedPack cases[] = {
        {"a name with a folder", "texts/general.txt file a.txt\n",
         "MANIFEST:1: entry name 'texts/general.txt': name holds a path separator" + name_advice},
        {"a name starting with ..", "..general.txt file a.txt\n",
         "MANIFEST:1: entry name '..general.txt': name holds '..'" + name_advice},
        {"an empty manifest", "# nothing yet\n",
         "MANIFEST: the manifest names no entry; write one line NAME KIND SOURCE... for each "
         "entry of the archive"},
        {"a kind that does not fit the name", "debut2.raw palette slide.png\n",
         "MANIFEST:1: entry 'debut2.raw' ends in .raw, which is kind 'picture', not 'palette'; "
         "give it kind 'picture', or a name ending in .pal"},
        {"a missing PNG", "debut1.raw picture nowhere.png\n",
         "MANIFEST:1: cannot open '" + dir.file("nowhere.png") + "': No such file or directory"},
        {"a missing font sheet", "font.fnt font lost.font\n",
         "MANIFEST:1: " + dir.file("lost.font") + ":1: sheet 'lost.png': cannot open '" +
             dir.file("lost.png") + "': No such file or directory"},
    };
    const std::string archive = dir.file("show.res");
    const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    for (const RefusedPack& c : cases) {
        // The old archive is rewritten before each case, so any change to it shows up in the case
        // that made it.
        dir.write("show.res", earlier);
        const std::string manifest = dir.write("manifest", c.manifest);
        std::string want = "qvres: " + c.err + "\n";
        // "MANIFEST" is 8 characters, replaced here by the manifest's real path.
        want.replace(want.find("MANIFEST"), 8, manifest);
        const Outcome r = qvres(dir, {"pack", archive, manifest});
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.err, want) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        EXPECT_EQ(read_bytes(archive), earlier) << c.what;
        // Pack writes to ARCHIVE.part first. A refused pack may leave neither a changed archive
        // nor that part file.
        EXPECT_FALSE(std::filesystem::exists(archive + ".part")) << c.what;
    }

    // A pack that fails while writing leaves it as it was too.
    dir.write("show.res", earlier);
    // A folder already sitting at ARCHIVE.part stops pack from creating its part file. This is the
    // case where the manifest is good but writing fails.
    std::filesystem::create_directory(archive + ".part");
    const std::string manifest = dir.write("manifest", std::string("general.txt file a.txt\n"));
    const Outcome r = qvres(dir, {"pack", archive, manifest});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("qvres: cannot create '" + archive + ".part': ", 0), 0u) << r.err;
    EXPECT_EQ(read_bytes(archive), earlier);
}

// After packing, what the show would show wrongly is named as check names it.
TEST(Qvres, PackPrintsChecksWarnings) {
    TempDir dir;
    dir.write("features.txt", std::string("Screen\t4 x 3 metres\r\n"));
    const std::string manifest = dir.write("manifest", std::string("features.txt file "
                                                                   "features.txt\n"));
    const Outcome r = qvres(dir, {"pack", dir.file("show.res"), manifest});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "packed 1 entries into " + dir.file("show.res") + "\n");
    EXPECT_EQ(r.err, missing_entries_named() +
                         "features.txt:1: warning: a tab byte shows as one blank, not a column "
                         "stop; write a backslash and t (\\t) for a column stop\n"
                         "qvres: the show cannot run " +
                         dir.file("show.res") +
                         " as it is: 24 errors, the first 3 above (qvres "
                         "check " +
                         dir.file("show.res") + " names them all)\n");
}

// Pack names the errors that keep the show from running the archive: all of
// a few, the first three of many; warnings all.
TEST(Qvres, PackNamesTheErrorsAfterPacking) {
    // Zero, one, three and four errors: up to three are all printed, and more than three are cut
    // to the first three with a pointer to qvres check.
    const struct {
        int errors;
        std::string last_line;
    } cases[] = {
        {0, ""},
        {1, "qvres: the show cannot run x.res as it is: 1 error above"},
        {3, "qvres: the show cannot run x.res as it is: 3 errors above"},
        {4, "qvres: the show cannot run x.res as it is: 4 errors, the first 3 above (qvres check "
            "x.res names them all)"},
    };
    for (const auto& c : cases) {
        qvtools::CheckReport report;
        report.warning("a.txt:1", "first");
        // The entries' names appended piece by piece: GCC 12 at -O3 takes
        // "e" + std::string for an overlapping copy (-Wrestrict).
        const auto entry = [](int i) {
            std::string name = "e";
            name += std::to_string(i);
            name += ".raw";
            return name;
        };
        for (int i = 0; i < c.errors; ++i)
            report.error(entry(i), "missing");
        // Warnings stay in the order they were reported, around the errors. Both warnings are
        // printed whatever the error count.
        report.warning("a.txt:2", "last");
        std::string want = "a.txt:1: warning: first\n";
        for (int i = 0; i < std::min(c.errors, 3); ++i) {
            want += entry(i);
            want += ": error: missing\n";
        }
        want += "a.txt:2: warning: last\n";
        // With no errors, there is no summary line, and only the warnings are returned.
        if (!c.last_line.empty()) want += c.last_line + "\n";
        EXPECT_EQ(qvtools::pack_findings(report, "x.res"), want) << c.errors;
    }
}

// Every file extract writes, PNG views and font sources included, gets the
// mode the umask leaves, as any program's files do.
TEST(Qvres, ExtractedFilesHonourTheUmask) {
    TempDir dir;
    write_png(dir, "pic.png", indexed_picture(320, 200, 4, [](int x, int) { return x & 3; }));
    write_png(dir, "glyphs.png", indexed_picture(8, 4, 2, [](int x, int) { return x < 3; }));
    dir.write("f.font", std::string("sheet glyphs.png\ncell 4 4\ncolumns 2\nchars 65 66\n"
                                    "space 2\n"));
    const std::string manifest =
        dir.write("m", std::string("menu1.raw picture pic.png\nfont.fnt font f.font\n"));
    ASSERT_EQ(qvres(dir, {"pack", dir.file("a.res"), manifest}).status, 0);
    // For example, umask 027 must give 0640, and umask 002 must give 0664.
    for (const mode_t mask : {mode_t(022), mode_t(002), mode_t(027)}) {
        const std::string out = dir.file("out" + std::to_string(mask));
        // The umask is set in this process before the child is spawned, so the child inherits it.
        // It is put back right after, so later tests are not affected.
        const mode_t before = ::umask(mask);
        const Outcome r = qvres(dir, {"extract", "--png", dir.file("a.res"), out});
        ::umask(before);
        ASSERT_EQ(r.status, 0) << r.err;
        // Plain entries, PNG views and the rebuilt .font source are checked alike.
        for (const char* file :
             {"menu1.raw", "menu1.raw.png", "font.fnt", "font.fnt.png", "font.fnt.font"}) {
            const auto perms = std::filesystem::status(out + "/" + file).permissions();
            EXPECT_EQ(mode_t(perms) & 0777, 0666 & ~mask) << file << " under umask " << mask;
        }
    }
}

} // namespace
