// qvres check, end to end: a whole show made from the show's own list of
// entries and the fixture show's pieces, then spoilt one way at a time.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "show/show_content.h"
#include "tests/support/fixture_show.h"
#include "tests/support/listed_show.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/png_fixture.h"
#include "tests/tools/qvres_run.h"
#include "tools/lib/archive_writer.h"
#include "tools/lib/s3m_writer.h"

using namespace qvtest;
using qvtools::Bytes;

namespace {

// A show in a scratch folder: show.res and module.qvr beside it.
struct Show {
    TempDir dir;
    std::vector<std::pair<std::string, Bytes>> entries = fixture::listed_entries();
    Bytes module = s3m::write_s3m(fixture::song());

    void set(const std::string& name, Bytes bytes) {
        for (auto& [n, b] : entries)
            if (n == name) {
                b = std::move(bytes);
                return;
            }
        entries.emplace_back(name, std::move(bytes));
    }
    void set(const std::string& name, const std::string& text) {
        set(name, Bytes(text.begin(), text.end()));
    }
    void drop(const std::string& name) {
        std::erase_if(entries, [&](const auto& e) { return e.first == name; });
    }
    std::string write() const {
        qvtools::ArchiveWriter w;
        std::string error;
        for (const auto& [name, bytes] : entries)
            EXPECT_TRUE(w.add(name, bytes, 0, error)) << error;
        dir.write("module.qvr", module);
        return dir.write("show.res", w.build());
    }
};

// The finding lines of a check's output, in order.
std::vector<std::string> findings(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.find(": error: ") != std::string::npos ||
            line.find(": warning: ") != std::string::npos)
            lines.push_back(line);
    return lines;
}

std::string last_line(const std::string& out) {
    const std::size_t end = out.find_last_not_of('\n');
    if (end == std::string::npos) return {};
    const std::size_t start = out.rfind('\n', end);
    return out.substr(start == std::string::npos ? 0 : start + 1, end + 1 - (start + 1));
}

// The times of the music notes, in the order reported.
std::vector<double> music_times(const std::string& out) {
    std::vector<double> times;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        const std::size_t at = line.find(" at ");
        if (line.rfind("module.qvr: position ", 0) != 0 || at == std::string::npos) continue;
        times.push_back(std::stod(line.substr(at + 4)));
    }
    return times;
}

TEST(Check, AWholeShowHasNoFindingAndEveryMusicPointHasItsTime) {
    Show show;
    show.write();
    const Outcome r = qvres(show.dir, {"check", "show.res"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(findings(r.out), std::vector<std::string>{}) << r.out;
    EXPECT_EQ(last_line(r.out), "qvres check: 0 errors, 0 warnings");
    for (int i = 0; i < menu_entry_count; ++i) {
        const int lines = fixture::pages[i] == 1 ? 1 : 13 * (fixture::pages[i] - 1) + 1;
        const std::string note = std::string(entry_names[i]) + ": " + std::to_string(lines) +
                                 (lines == 1 ? " line, " : " lines, ") +
                                 std::to_string(fixture::pages[i]) +
                                 (fixture::pages[i] == 1 ? " page\n" : " pages\n");
        EXPECT_NE(r.out.find(note), std::string::npos) << note << r.out;
    }
    // One note for each wait of the opening, in order, never going back.
    const std::vector<double> times = music_times(r.out);
    ASSERT_EQ(times.size(), 6u) << r.out;
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end())) << r.out;
    EXPECT_NE(r.out.find("module.qvr: position 4 row 0 at "), std::string::npos);
    EXPECT_NE(r.out.find(" s: the menu comes\n"), std::string::npos) << r.out;
    // Its first point comes after slide 1 has faded in (63 retraces, 0.9 s)
    // and at the song's (0, 47), 47 rows of 37.5 ms in.
    EXPECT_GE(times[0], 47 * fixture::row_ms / 1000);
    EXPECT_LT(times[0], 48 * fixture::row_ms / 1000 + 0.03);
}

struct ArchiveCase {
    const char* what;
    std::function<void(Show&)> spoil;
    std::vector<std::string> findings;
    int status;
};

// Each mistake the show cannot run with, or shows wrongly, named with its
// entry and what to do.
TEST(Check, NamesEachMistakeInAnArchive) {
    const std::string picture_advice =
        "pack it with kind 'picture': a 320x200 indexed PNG as the picture's 64000 pixel bytes";
    const ArchiveCase cases[] = {
        {"a missing text",
         [](Show& s) { s.drop("features.txt"); },
         {"features.txt: error: the show opens this entry (menu entry 3's text) and it is "
          "missing, so the show would end there; add it to the manifest: pack it with kind "
          "'file': the source file stored as it is (texts)"},
         1},
        {"a missing slide",
         [](Show& s) { s.drop("debut2.raw"); },
         {"debut2.raw: error: the show opens this entry (opening slide 2) and it is missing, so "
          "the show would end there; add it to the manifest: " +
          picture_advice},
         1},
        {"a picture that is not 320x200",
         [](Show& s) { s.set("debut2.raw", Bytes(100, 1)); },
         {"debut2.raw: error: a picture is 320x200, 64000 bytes; this entry is 100; the show "
          "reads it as a picture: " +
          picture_advice},
         1},
        {"a palette of the wrong size",
         [](Show& s) { s.set("menu1.pal", Bytes(767, 1)); },
         {"menu1.pal: error: its palette is 767 bytes, not 768; the show reads it as a palette: "
          "pack it with kind 'palette': an indexed PNG's palette as 768 bytes of 6-bit levels"},
         1},
        {"sprites without the cursor",
         [](Show& s) { s.set("buttons.spc", fixture::sprites(10)); },
         {"buttons.spc: error: sprite 10 (mouse cursor) is missing; sprites 0 to 10 are needed; "
          "the show ends at start-up with this line; give the sprites line of the manifest "
          "every sprite from 0 to 10, in order"},
         1},
        {"a logo too wide",
         [](Show& s) { s.set("skelwyn.spr", fixture::logo(51, 2)); },
         {"skelwyn.spr: error: the logo is 408 pixels wide; at most 400 fit the screen; the show "
          "reads it as a logo: pack it with kind 'logo': an indexed PNG of colours 0-7 as the "
          "three-plane logo"},
         1},
        {"a font cut short",
         [](Show& s) { s.set("font.fnt", Bytes(3, 0)); },
         {"font.fnt: error: a font of 0 glyphs is 262 bytes; this entry is 3; the show reads it "
          "as a font: pack it with kind 'font': a .font source (sheet, cell, columns, chars, "
          "space) "
          "as the font"},
         1},
        {"an entry the show never opens",
         [](Show& s) { s.set("feature.txt", std::string("x")); },
         {"feature.txt: warning: the show never opens this entry; check its name against the "
          "show's list (docs/authoring.md), or leave it out"},
         0},
        {"a second entry of the same name",
         [](Show& s) { s.set("FEATURES.TXT", std::string("")); },
         {"FEATURES.TXT: warning: entry 25 has the name of an earlier entry, and only that one "
          "is ever read; leave it out or rename it"},
         0},
    };
    for (const ArchiveCase& c : cases) {
        Show show;
        c.spoil(show);
        show.write();
        const Outcome r = qvres(show.dir, {"check", "show.res"});
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out << r.err;
        EXPECT_EQ(findings(r.out), c.findings) << c.what;
        const int errors = c.status == 0 ? 0 : int(c.findings.size());
        const int warnings = int(c.findings.size()) - errors;
        EXPECT_EQ(last_line(r.out), "qvres check: " + std::to_string(errors) +
                                        (errors == 1 ? " error, " : " errors, ") +
                                        std::to_string(warnings) +
                                        (warnings == 1 ? " warning" : " warnings"))
            << c.what;
    }
}

// A damaged entry is an error of its own, not a layout the show cannot read.
TEST(Check, ADamagedEntryIsNamed) {
    Show show;
    show.drop("credits.txt");
    show.write();
    qvtools::ArchiveWriter w;
    std::string error;
    for (const auto& [name, bytes] : show.entries)
        ASSERT_TRUE(w.add(name, bytes, 0, error));
    const Bytes text = {'x', '\r', '\n'};
    ASSERT_TRUE(w.add_packed("credits.txt", qvtools::zlib_compress(text), 5, 0, error));
    show.dir.write("show.res", w.build());
    const Outcome r = qvres(show.dir, {"check", "show.res"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(
        findings(r.out),
        std::vector<std::string>{"credits.txt: error: entry 'credits.txt' inflates to 3 of its "
                                 "5 bytes; the archive is damaged: pack it again"})
        << r.out;
}

// A text with every fault the viewer shows wrongly: each named with its line.
TEST(Check, NamesEachFaultOfATextWithItsLine) {
    Show show;
    // The fixture font draws only 'x' (5 pixels wide, advancing 5) and blanks
    // 4 wide; the viewer's box is 268 pixels.
    const std::string text = "xx xxx\r\n" +                         // 1: fine
                             std::string(54, 'x') + "\r\n" +        // 2: 270 pixels
                             std::string(53, 'x') + "\r\n" +        // 3: 265 pixels, fine
                             "x" + std::string(83, ' ') + "x\r\n" + // 4: 85 characters
                             "x\tx\r\n" +                           // 5: a tab byte
                             "x\n" +                                // 6: a bare line feed...
                             "\n" +                                 // 7: ...loses this blank line
                             "x \xC3\xA9 x \x82\r\n" +              // 8: UTF-8, a lone byte
                             "x\\qx\\\\\r\n" +                      // 9: backslash pairs
                             "x\\tx\r\n" +                          // 10: a column stop, fine
                             "\r\n" +                               // 11: a blank line kept
                             "x\\";                                 // 12: a backslash at the end
    show.set("features.txt", text);
    show.set("credits.txt", std::string(""));
    show.write();
    const Outcome r = qvres(show.dir, {"check", "show.res"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> want = {
        "features.txt:2: warning: the line is 270 pixels wide in font.fnt; the viewer's box "
        "holds 268 (from x 10 to the arrows at x 278); shorten it",
        "features.txt:4: warning: the line is 85 characters; the viewer cuts it after 80 and "
        "shows the rest as a line of its own; break it",
        "features.txt:5: warning: a tab byte shows as one blank, not a column stop; write a "
        "backslash and t (\\t) for a column stop",
        "features.txt:7: warning: this blank line is lost: the viewer takes a run of bare line "
        "feeds as one line end; end the lines with CR LF",
        "features.txt:8: warning: the text is UTF-8 here (\xC3\xA9 (C3h A9h) at column 3), but "
        "the show draws single bytes, each with the glyph font.fnt has for that byte; write each "
        "character as the one byte the font draws it by (the demo font follows code page 437)",
        "features.txt:8: warning: bytes with no glyph in font.fnt draw nothing (82h at column "
        "8); a text is single bytes that the font draws: use the font's characters",
        "features.txt:9: warning: a backslash takes the next character with it and both draw "
        "nothing (\\q at column 2, \\\\ at column 5); only \\t means something, a column stop",
        "features.txt:12: warning: a backslash takes the next character with it and both draw "
        "nothing (a backslash at the end); only \\t means something, a column stop",
        "credits.txt: warning: the text has no line: the viewer shows a bare page whose down "
        "arrow does nothing; write its text",
    };
    EXPECT_EQ(findings(r.out), want) << r.out;
    EXPECT_NE(r.out.find("features.txt: 12 lines, 1 page\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("credits.txt: 0 lines, 0 pages\n"), std::string::npos) << r.out;
}

// The song: a point it never reaches names the wait that would hang; a song
// the sound kit cannot load is named with the kit's reason.
TEST(Check, NamesTheMusicPointsASongNeverReaches) {
    Show show;
    s3m::Song song = fixture::song();
    song.orders = {0, 1}; // loops back to the start after two patterns
    show.module = s3m::write_s3m(song);
    show.write();
    const Outcome r = qvres(show.dir, {"check", "show.res"});
    EXPECT_EQ(r.status, 1);
    const std::vector<std::string> lines = findings(r.out);
    const std::string hangs = ": that wait would hang (the show gives up after a whole pass of "
                              "the song, at ";
    const std::string advice = " s); make the song reach it before it loops back";
    const std::string heads[] = {
        "module.qvr: error: the song never reaches position 2 row 45, where slide 3 "
        "(debut3.raw) fades out" +
            hangs,
        "module.qvr: error: the song never reaches position 4 row 0, where the menu comes" + hangs,
    };
    ASSERT_EQ(lines.size(), 2u) << r.out;
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(lines[i].rfind(heads[i], 0), 0u) << lines[i];
        EXPECT_EQ(lines[i].substr(lines[i].size() - advice.size()), advice) << lines[i];
    }
    // The points it does reach still have their times; (0, 61) comes at
    // once, since the song is at position 1 by then.
    EXPECT_EQ(music_times(r.out).size(), 4u) << r.out;

    show.module = Bytes(100, 'j');
    show.write();
    const Outcome junk = qvres(show.dir, {"check", "show.res"});
    EXPECT_EQ(junk.status, 1);
    EXPECT_EQ(findings(junk.out),
              std::vector<std::string>{"module.qvr: error: the module file is not a Scream "
                                       "Tracker 3 module; the show would end at start-up with "
                                       "\"MIDAS Error\"; give it a Scream Tracker 3 module (S3M)"});

    const Outcome missing = qvres(show.dir, {"check", "show.res", "--module", "none.qvr"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(findings(missing.out),
              std::vector<std::string>{"none.qvr: error: the module file does not exist; the "
                                       "show would end at start-up with \"MIDAS Error\"; give it "
                                       "a Scream Tracker 3 module (S3M)"});

    std::filesystem::remove(show.dir.path() / "module.qvr");
    const Outcome none = qvres(show.dir, {"check", "show.res"});
    EXPECT_EQ(none.status, 0);
    EXPECT_NE(none.out.find("no module.qvr beside show.res: the music points are not checked "
                            "(--module names a song)\n"),
              std::string::npos)
        << none.out;
}

// UTF-8 is named as such, whatever glyphs the font has for its bytes, with
// every character of the line; bytes that are no UTF-8 form stay bytes.
TEST(Check, AUtf8TextIsNamedWithItsCharacters) {
    const struct {
        const char* what;
        std::string line;
        std::string utf8; // the characters named, or none
    } cases[] = {
        {"two and three bytes", "\xC3\xA9t\xC3\xA9 \xE2\x80\x94",
         "\xC3\xA9 (C3h A9h) at column 1, \xC3\xA9 (C3h A9h) at column 4, \xE2\x80\x94 (E2h 80h "
         "94h) at column 7"},
        {"four bytes", "x\xF0\x9F\x8E\xB5", "\xF0\x9F\x8E\xB5 (F0h 9Fh 8Eh B5h) at column 2"},
        {"an overlong form is no UTF-8", "\xC0\xAF", ""},
        {"a surrogate is no UTF-8", "\xED\xA0\x80", ""},
        {"a lead byte cut off at the line's end", "x\xE2\x80", ""},
        {"code page 437 bytes", "\x82t\x82", ""},
    };
    for (const auto& c : cases) {
        Show show;
        show.set("features.txt", c.line + "\r\n");
        show.write();
        const Outcome r = qvres(show.dir, {"check", "show.res"});
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string head = "features.txt:1: warning: the text is UTF-8 here (";
        std::string named;
        for (const std::string& line : findings(r.out))
            if (line.rfind(head, 0) == 0)
                named = line.substr(head.size(), line.find("), but") - head.size());
        EXPECT_EQ(named, c.utf8) << c.what << "\n" << r.out;
    }
}

// A song cut short still loads, with its whole length and music points:
// its patterns and samples past the end are an error, named, and no point
// is timed.
TEST(Check, ASongCutShortIsAnError) {
    const Bytes whole = s3m::write_s3m(fixture::song());
    // The fixture song: 1 instrument, 6 patterns; pattern 3's paragraph.
    const std::size_t orders = whole[0x20] | (whole[0x21] << 8);
    const std::size_t pointer = 0x60 + orders + 2 * 1 + 2 * 3;
    const std::size_t pattern3 = std::size_t(whole[pointer] | (whole[pointer + 1] << 8)) * 16;
    ASSERT_LT(pattern3, whole.size());
    const struct {
        std::size_t size;
        std::string parts; // "" for a whole song
    } cases[] = {
        {whole.size() - 100, "the samples of 1 of its 1 instruments (from instrument 1)"},
        {pattern3 + 5, "3 of its 6 patterns (from pattern 3, at byte " + std::to_string(pattern3) +
                           ") and the samples of 1 of its 1 instruments (from instrument 1)"},
        {whole.size(), ""},
    };
    for (const auto& c : cases) {
        Show show;
        show.module.assign(whole.begin(), whole.begin() + std::ptrdiff_t(c.size));
        show.write();
        const Outcome r = qvres(show.dir, {"check", "show.res"});
        if (c.parts.empty()) {
            EXPECT_EQ(r.status, 0) << r.out;
            EXPECT_EQ(music_times(r.out).size(), 6u) << r.out;
            continue;
        }
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_EQ(findings(r.out),
                  std::vector<std::string>{"module.qvr: error: the file is cut short: its " +
                                           std::to_string(c.size) + " bytes end before " + c.parts +
                                           ", which the show would play as silence; copy or "
                                           "save the whole song again"})
            << r.out;
        EXPECT_EQ(music_times(r.out).size(), 0u) << r.out;
    }
}

// A picture shown under a palette made from another PNG: a warning when the
// colours its pixels use differ there, and none when they agree, whatever
// else the two PNGs hold.  Pack says it as check does.
TEST(Check, APictureShownUnderAnotherPngsColoursIsNamed) {
    // Pixels of colours 0-3 only.
    const auto four = [](int x, int y) { return (x + y) % 4; };
    const auto png = [&](int red_of_colour_2, int entries) {
        platform::IndexedPng p = indexed_picture(320, 200, entries, four);
        p.palette[2 * 3] = std::uint8_t(red_of_colour_2);
        return p;
    };
    const struct {
        const char* what;
        platform::IndexedPng pal_source;
        bool same_file;
        std::string warning; // "" for none
    } cases[] = {
        {"one PNG", png(255, 16), true, ""},
        {"another PNG with the same colours 0-3", png(255, 200), false, ""},
        {"another PNG whose colour 2 differs", png(0, 16), false,
         "debut2.raw: warning: its pixels come from slide.png and the colours it is shown under "
         "(debut2.pal) from other.png, which differ in 1 of the 4 colours it uses (colour 2 is "
         "63 63 3 in slide.png, 0 63 3 in debut2.pal, as 6-bit levels); it would show in other "
         "colours than drawn: make both entries from one PNG, or give the two PNGs the same "
         "colours"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        write_png(dir, "slide.png", png(255, 16));
        write_png(dir, "other.png", c.pal_source);
        const std::string from = c.same_file ? "slide.png" : "other.png";
        dir.write("manifest", "debut2.raw picture slide.png\ndebut2.pal palette " + from + "\n");
        const Outcome r = qvres(dir, {"pack", "show.res", "manifest"});
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<std::string> named;
        for (const std::string& line : findings(r.err))
            if (line.rfind("debut2.raw: warning:", 0) == 0) named.push_back(line);
        EXPECT_EQ(named, c.warning.empty() ? std::vector<std::string>{}
                                           : std::vector<std::string>{c.warning})
            << c.what << "\n"
            << r.err;
    }
}

// A manifest is checked without writing anything: what its lines cannot
// make is named by line, once, and the rest is checked as an archive.
TEST(Check, AManifestIsCheckedWithoutWriting) {
    Show show;
    // Pictures, palettes and the rest would need PNG sources: this manifest
    // stores the texts only, and names one whose source is missing.
    std::string texts;
    for (const ShowEntry& e : show_entries) {
        if (e.kind != EntryKind::text) continue;
        const std::string name = e.name;
        if (name != "features.txt") {
            for (const auto& [n, bytes] : show.entries)
                if (n == name) show.dir.write("src." + name, bytes);
        }
        texts += name + " file src." + name + "\n";
    }
    show.dir.write("manifest", texts);
    show.dir.write("module.qvr", show.module);
    const auto before = std::distance(std::filesystem::directory_iterator(show.dir.path()),
                                      std::filesystem::directory_iterator());
    const Outcome r = qvres(show.dir, {"check", "manifest"});
    EXPECT_EQ(r.status, 1);
    const std::vector<std::string> lines = findings(r.out);
    ASSERT_FALSE(lines.empty()) << r.out;
    // Sources are named as the manifest's folder and the line make them.
    EXPECT_EQ(lines[0], "manifest:3: error: cannot open 'src.features.txt': No such file or "
                        "directory");
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].find("features.txt"), std::string::npos) << lines[i];
    // Every entry the manifest lacks, and only those.
    EXPECT_EQ(int(lines.size()), 1 + show_entry_count - menu_entry_count) << r.out;
    // Nothing new beside the manifest (the runner keeps qvres's output
    // apart from the folder).
    const auto after = std::distance(std::filesystem::directory_iterator(show.dir.path()),
                                     std::filesystem::directory_iterator());
    EXPECT_EQ(after, before);
}

} // namespace
