// The demo show as the build makes it: its archive holds every entry the show
// opens, in the show's formats, and the real program runs through it headless
// with the built-in tour, its slides leaving at their music points and every
// page of every text shown.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/bitmap.h"
#include "gfx/font.h"
#include "platform/files/png_file.h"
#include "res/line_reader.h"
#include "res/memory_stream.h"
#include "res/resource_file.h"
#include "res/text_document.h"
#include "show/show_content.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/entry_reading.h"
#include "tools/lib/extract.h"
#include "tools/lib/font_source.h"
#include "tools/lib/png_views.h"
#include "ui/text_viewer.h"

#include "run_show.h"
#include "shared_runs.h"
#include "viewer_page.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string data_dir = QV_DEMO_DATA;

// An entry's bytes, read through the show's own archive and stream classes.
bool entry(const IRESFILE& archive, const std::string& name, Bytes& out) {
    const std::int64_t at = archive.find(name.c_str());
    if (at < 0) return false;
    qvtools::VectorSink sink;
    std::uint64_t produced = 0;
    const qvtools::Inflated result =
        qvtools::inflate_entry(archive, std::uint32_t(at), sink, produced);
    out = std::move(sink.bytes);
    return result == qvtools::Inflated::good;
}

std::string archive_path() {
    return data_dir + "/quorvane.res";
}

// Every entry the show opens, each in the layout its loader reads.
TEST(DemoArchive, HoldsEveryEntryTheShowOpensInItsFormat) {
    IRESFILE archive(archive_path().c_str());
    ASSERT_TRUE(archive.is_open()) << archive_path();
    ASSERT_FALSE(archive.damaged);
    // Pictures and palettes have their exact sizes, texts some lines.
    for (const ShowEntry& e : show_entries) {
        Bytes bytes;
        ASSERT_TRUE(entry(archive, e.name, bytes)) << e.name;
        if (e.kind == EntryKind::picture) {
            EXPECT_EQ(bytes.size(), 64000u) << e.name;
        } else if (e.kind == EntryKind::palette) {
            EXPECT_EQ(bytes.size(), 768u) << e.name;
        } else if (e.kind == EntryKind::text) {
            EXPECT_GT(bytes.size(), 0u) << e.name;
        }
    }

    std::string error, source;
    Bytes spc, fnt, spr;
    ASSERT_TRUE(entry(archive, "buttons.spc", spc));
    std::vector<platform::IndexedPng> sprites;
    ASSERT_TRUE(qvtools::sprite_views(spc, nullptr, sprites, error)) << "buttons.spc: " << error;
    ASSERT_GE(sprites.size(), 11u); // 0-5 highlights, 6-9 arrows, 10 the cursor
    for (std::size_t i = 0; i < 11; ++i)
        EXPECT_TRUE(sprites[i].width > 0 && sprites[i].height > 0) << "sprite " << i;

    ASSERT_TRUE(entry(archive, "font.fnt", fnt));
    platform::IndexedPng sheet;
    ASSERT_TRUE(qvtools::font_view(fnt, nullptr, "s.png", sheet, source, error))
        << "font.fnt: " << error;
    IMEMFILE in(fnt);
    Font font(in);
    // Every letter and digit the texts are written in has a glyph.
    for (const char* c = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"; *c;
         ++c) {
        EXPECT_NE(font.glyph_of[static_cast<unsigned char>(*c)], Font::no_glyph) << *c;
    }
    EXPECT_GT(font.space_width, 0);

    ASSERT_TRUE(entry(archive, "skelwyn.spr", spr));
    platform::IndexedPng logo;
    ASSERT_TRUE(qvtools::logo_view(spr, nullptr, logo, error)) << "skelwyn.spr: " << error;
}

// Extracted with PNG views, every picture of the demo can be looked at, and
// the font's sheet and source pack back into the very same font.
TEST(DemoArchive, ExtractsWithPngViewsAndTheFontPacksBack) {
    IRESFILE archive(archive_path().c_str());
    ASSERT_TRUE(archive.is_open()) << archive_path();
    qvtest::TempDir dir;
    qvtools::ExtractOptions options;
    options.png_views = true;
    qvtools::ExtractReport report;
    const bool all = qvtools::extract_archive(archive, dir.file("out"), options, report);
    for (const std::string& line : report.problems)
        ADD_FAILURE() << line;
    EXPECT_TRUE(all);
    EXPECT_EQ(report.entries_written, archive.count);
    // 8 pictures, 8 palettes, 11 sprites, the font sheet, the logo.
    EXPECT_GE(report.views_written, 29u);

    Bytes fnt, rebuilt;
    std::string error;
    ASSERT_TRUE(entry(archive, "font.fnt", fnt));
    ASSERT_TRUE(qvtools::font_from_source_file(dir.file("out/font.fnt.font"), rebuilt, error))
        << error;
    EXPECT_EQ(rebuilt, fnt);
}

// A line of frames.tsv with the frame's look (13h frames only).
struct FrameLine {
    long frame;
    long time_ms;
    std::string mode;
    int order;
    int row;
    std::uint64_t picture = 0;
    std::uint64_t text_area = 0;
    int brightness = 0;
    bool white = false;
};

constexpr int screen_width = e2e::screen_width, screen_height = e2e::screen_height;

// One headless run with the built-in tour over the demo data (shared_runs.h),
// read back.
class DemoShow : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        run = &e2e::shared_run("demo");
        const std::map<std::int64_t, e2e::FrameLook> looks = e2e::read_looks(*run);
        for (const e2e::FrameLine& line : run->frames) {
            FrameLine f{long(line.frame), long(line.time_ms), line.mode, line.order, line.row};
            if (f.mode == "13h") {
                const auto look = looks.find(line.frame);
                EXPECT_NE(look, looks.end()) << "no look of frame " << line.frame;
                if (look != looks.end()) {
                    f.picture = look->second.picture;
                    f.text_area = look->second.text_area;
                    f.brightness = look->second.brightness;
                    f.white = look->second.white;
                }
            }
            frames.push_back(f);
        }
        archive = new IRESFILE(archive_path().c_str());
    }
    static void TearDownTestSuite() {
        delete archive;
        frames.clear();
    }

    static Bytes picture(const std::string& name) {
        Bytes bytes;
        EXPECT_TRUE(entry(*archive, name, bytes)) << name;
        return bytes;
    }

    // Indices into frames of the 13h frames showing exactly these pixels.
    static std::vector<std::size_t> showing(const Bytes& pixels) {
        const std::uint64_t want = e2e::digest(pixels.data(), pixels.size());
        std::vector<std::size_t> at;
        for (std::size_t i = 0; i < frames.size(); ++i)
            if (frames[i].mode == "13h" && frames[i].picture == want) at.push_back(i);
        return at;
    }

    static bool before(const FrameLine& f, int order, int row) {
        return f.order < order || (f.order == order && f.row < row);
    }

    static const e2e::ShowRun* run;
    static IRESFILE* archive;
    static std::vector<FrameLine> frames;
};

const e2e::ShowRun* DemoShow::run = nullptr;
IRESFILE* DemoShow::archive = nullptr;
std::vector<FrameLine> DemoShow::frames;

TEST_F(DemoShow, EndsWithStatus0AfterTheHintAndTheClosingLine) {
    EXPECT_EQ(run->status, 0) << run->err;
    EXPECT_EQ(run->out, "\n\n\nPut '-s' as a parameter for a manual sound-configuration.\n"
                        "Quorvane Skelwyn Tour '97 continues ...\n\n\n\n");
    EXPECT_EQ(run->err, "");
    EXPECT_EQ(run->tsv_header, "frame\ttime_ms\tmode\torder\trow");
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().mode, "12h"); // the closing logo comes last
}

// Slides 1-3 fade in, stay until their music point and fade out: the last
// brightening frame lies before the point, the first darkening one at it (a
// fade step is shown at the retrace after the wait ends, so within a row or
// two).  Slide 4 stays until (4, 0), when the menu turns white at once.
TEST_F(DemoShow, SlidesLeaveAtTheirMusicPoints) {
    struct Point {
        const char* picture;
        int order, row;
    };
    const Point points[] = {{"debut1.raw", 0, 47}, {"debut2.raw", 1, 47}, {"debut3.raw", 2, 45}};
    long last_slide_frame = -1; // index into frames
    for (const Point& p : points) {
        const std::vector<std::size_t> at = showing(picture(p.picture));
        ASSERT_GT(at.size(), 60u) << p.picture;
        std::size_t peak = 0;
        int best = -1;
        for (std::size_t k = 0; k < at.size(); ++k) {
            if (frames[at[k]].brightness > best) best = frames[at[k]].brightness, peak = k;
        }
        ASSERT_LT(peak + 1, at.size()) << p.picture << " never fades out";
        const FrameLine& lit = frames[at[peak]];
        const FrameLine& going = frames[at[peak + 1]];
        EXPECT_TRUE(before(lit, p.order, p.row))
            << p.picture << " at its brightest: " << lit.order << " " << lit.row;
        EXPECT_FALSE(before(going, p.order, p.row))
            << p.picture << " fading out: " << going.order << " " << going.row;
        EXPECT_TRUE(before(going, p.order, p.row + 3))
            << p.picture << " fading out: " << going.order << " " << going.row;
        EXPECT_LT(going.brightness, best);
        EXPECT_GT(long(at.front()), last_slide_frame) << p.picture << " out of order";
        // The second slide waits for (0, 59) after the first has gone.
        if (p.order == 1) {
            EXPECT_FALSE(before(frames[at.front()], 0, 59))
                << "debut2.raw appears at " << frames[at.front()].order << " "
                << frames[at.front()].row;
        }
        last_slide_frame = long(at.back());
    }

    const std::vector<std::size_t> fourth = showing(picture("debut4.raw"));
    const std::vector<std::size_t> menu = showing(picture("menu1.raw"));
    ASSERT_FALSE(fourth.empty());
    ASSERT_FALSE(menu.empty());
    EXPECT_GT(long(fourth.front()), last_slide_frame);
    EXPECT_TRUE(before(frames[fourth.back()], 4, 0));
    const FrameLine& white = frames[menu.front()];
    EXPECT_GT(menu.front(), fourth.back());
    EXPECT_EQ(white.order, 4);
    EXPECT_LE(white.row, 2);
    EXPECT_TRUE(white.white) << "the menu fades in from white";
}

// Every page of every text appears: the text area (left of the arrows) of
// some frame equals the viewer picture with that page's lines drawn in the
// show's font.
TEST_F(DemoShow, TheTourShowsEveryPageOfEveryText) {
    const e2e::ViewerPages viewer(*archive);
    int pages_seen = 0;
    for (const char* name : entry_names) {
        TextDocument document(new LineReader(archive->open(name)));
        const int pages = page_count(document, viewer_layout::lines_per_page);
        ASSERT_GT(pages, 0) << name;
        for (int page = 0; page < pages; ++page) {
            const Bitmap expected = viewer.page(document, page);
            const std::uint64_t want = e2e::text_area_digest(expected.pixels.get());
            bool seen = false;
            for (const FrameLine& f : frames)
                seen = seen || (f.mode == "13h" && f.text_area == want);
            EXPECT_TRUE(seen) << name << " page " << page + 1 << " of " << pages;
            pages_seen += seen;
        }
    }
    EXPECT_GE(pages_seen, 6);
}

// qvres check finds nothing to say about the demo show, and the time it
// gives each music point of the opening is when the show itself gets there:
// the picture it names changes within a few frames of that time.
TEST_F(DemoShow, ChecksCleanWithTheMusicPointsTheShowReaches) {
    const qvtest::TempDir scratch;
    const qvtest::RunResult check =
        qvtest::run_child({QVRES_PATH, "check", archive_path()}, scratch);
    const std::string& report = check.out;
    EXPECT_EQ(check.status, 0) << report;
    EXPECT_EQ(check.err, "");
    EXPECT_EQ(report.find(": error: "), std::string::npos) << report;
    EXPECT_EQ(report.find(": warning: "), std::string::npos) << report;
    EXPECT_NE(report.find("qvres check: 0 errors, 0 warnings\n"), std::string::npos) << report;

    // "DATA/module.qvr: position P row R at T s: WHAT"
    const std::string head = data_dir + "/module.qvr: position ";
    std::istringstream lines(report);
    int points = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(head, 0) != 0) continue;
        ++points;
        const std::size_t at = line.find(" at ");
        const long t_ms = std::lround(std::stod(line.substr(at + 4)) * 1000);
        const std::string what = line.substr(line.find(" s: ", at) + 4);
        // The frame where what the note says first shows.
        long shown_ms = -1;
        if (what == "the menu comes") {
            shown_ms = frames[showing(picture("menu1.raw")).front()].time_ms;
        } else if (what.rfind("the opening goes on to slide ", 0) == 0) {
            const std::string slide = "debut" + what.substr(what.size() - 1) + ".raw";
            shown_ms = frames[showing(picture(slide)).front()].time_ms;
        } else {
            const std::string slide = what.substr(what.find('(') + 1, 10);
            const std::vector<std::size_t> at_slide = showing(picture(slide));
            for (std::size_t k = 1; k < at_slide.size() && shown_ms < 0; ++k)
                if (frames[at_slide[k]].brightness < frames[at_slide[k - 1]].brightness)
                    shown_ms = frames[at_slide[k]].time_ms;
        }
        EXPECT_GE(shown_ms, t_ms - 10) << line;
        EXPECT_LE(shown_ms, t_ms + 60) << line;
    }
    EXPECT_EQ(points, 6) << report;
}

} // namespace
