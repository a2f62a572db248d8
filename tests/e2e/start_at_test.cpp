// --start-at, the authoring aid that starts the show at a later point: the
// real program, headless with the built-in tour, starts in the state the
// show would have there and ends by itself; a point it does not have is
// refused before anything starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/start_point.h"
#include "app/tour.h"
#include "gfx/bitmap.h"
#include "gfx/sprite_set.h"
#include "res/line_reader.h"
#include "res/resource_file.h"
#include "res/text_document.h"
#include "run_show.h"
#include "shared_runs.h"
#include "show/show_content.h"
#include "ui/text_viewer.h"
#include "viewer_page.h"

namespace {

using e2e::ShowRun;

bool all_pixels(const platform::IndexedPng& f, std::uint8_t colour) {
    for (const std::uint8_t p : f.pixels)
        if (p != colour) return false;
    return true;
}

bool white(const platform::IndexedPng& f) {
    for (const std::uint8_t level : f.palette)
        if (level != 63) return false;
    return true;
}

struct StartCase {
    const char* name;
    const char* point;
    // What the first captured frame shows.
    bool (*first_frame)(const e2e::FrameLine& line, const platform::IndexedPng& f);
    int tour_text; // the first text the tour shows (6: none), and its page
    int tour_page;
};

class StartAt : public ::testing::TestWithParam<StartCase> {};

// The show starts there, the song at the menu's music point, and the tour
// goes on from there to the show's end.
TEST_P(StartAt, StartsInTheStateOfThatPointAndEndsByItself) {
    const StartCase& c = GetParam();
    qvtest::TempDir folder;
    const ShowRun run = e2e::run_show(folder, {"--start-at", c.point});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, e2e::hint + e2e::closing_line);
    EXPECT_EQ(run.err, "");
    ASSERT_FALSE(run.frames.empty());
    const e2e::FrameLine& first = run.frames.front();
    EXPECT_LE(first.time_ms, 20) << "the first frame comes with the first retrace";
    EXPECT_TRUE(c.first_frame(first, run.png(first.frame)))
        << "frame " << first.frame << " " << first.mode << " " << first.order << " " << first.row;
    EXPECT_EQ(run.frames.back().mode, "12h"); // the logo ends every start
    EXPECT_EQ(e2e::pages_shown(run), fixture::tour_pages(c.tour_text, c.tour_page));
}

INSTANTIATE_TEST_SUITE_P(
    Points, StartAt,
    ::testing::Values(
        // The menu fades in from white as ever, the song where the opening
        // would have left it.
        StartCase{"Menu", "menu",
                  [](const e2e::FrameLine& l, const platform::IndexedPng& f) {
                      return l.mode == "13h" && l.order == 4 && l.row == 0 &&
                             all_pixels(f, fixture::menu_colour) && white(f);
                  },
                  0, 0},
        // A page: the whole page at once, under the menu's colours.
        StartCase{"Page", "competit.txt:2",
                  [](const e2e::FrameLine& l, const platform::IndexedPng& f) {
                      int text = -1, page = -1;
                      return l.order == 4 && l.row == 0 &&
                             fixture::decode_page(f.pixels.data(), text, page) && text == 1 &&
                             page == 1 && f.palette[0] == 0 && f.palette[1] == 20;
                  },
                  1, 1},
        StartCase{"TextWithoutPageIsItsFirst", "FEATURES.TXT",
                  [](const e2e::FrameLine&, const platform::IndexedPng& f) {
                      int text = -1, page = -1;
                      return fixture::decode_page(f.pixels.data(), text, page) && text == 2 &&
                             page == 0;
                  },
                  2, 0},
        StartCase{"Closing", "closing",
                  [](const e2e::FrameLine& l, const platform::IndexedPng& f) {
                      return l.mode == "13h" && l.order == 4 &&
                             all_pixels(f, fixture::closing_colour) && white(f);
                  },
                  6, 0},
        // After the music: no song, straight to mode 12h.
        StartCase{"Logo", "logo",
                  [](const e2e::FrameLine& l, const platform::IndexedPng&) {
                      return l.mode == "12h" && l.order == -1 && l.row == -1;
                  },
                  6, 0}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

struct BadPoint {
    std::vector<std::string> args;
    std::string err;
    fixture::Options show = {};
};

class StartAtRefused : public ::testing::TestWithParam<BadPoint> {};

// Before anything starts: status 2, the message, no hint line and no
// capture folder.
TEST_P(StartAtRefused, NamesWhatIsAllowed) {
    qvtest::TempDir folder;
    e2e::write_fixture_show(folder.path().string(), GetParam().show);
    std::vector<std::string> args = {QV_PROGRAM, "--headless", "--capture", folder.file("cap")};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const qvtest::RunResult r = qvtest::run_child(args, folder);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, GetParam().err);
    EXPECT_FALSE(std::filesystem::exists(folder.file("cap")));
}

const std::string allowed =
    "start at slide1 to slide4 (the opening's slides), menu, closing, logo, or a menu text "
    "ENTRY[:PAGE] (general.txt, competit.txt, features.txt, howtoget.txt, contacts.txt, "
    "credits.txt), PAGE from 1\n";

fixture::Options without(const char* entry) {
    fixture::Options options;
    options.left_out = entry;
    return options;
}

INSTANTIATE_TEST_SUITE_P(
    Points, StartAtRefused,
    ::testing::Values(
        BadPoint{{"--start-at", "opening"},
                 "quorvane: --start-at 'opening' is no point of the show; " + allowed},
        BadPoint{{"--start-at", "feature.txt:2"},
                 "quorvane: --start-at 'feature.txt:2' is no point of the show; " + allowed},
        BadPoint{{"--start-at=Menu"},
                 "quorvane: --start-at 'Menu' is no point of the show; " + allowed},
        BadPoint{{"--start-at", "features.txt:0"},
                 "quorvane: --start-at 'features.txt:0': PAGE is a page number from 1\n"},
        BadPoint{{"--start-at", "features.txt:two"},
                 "quorvane: --start-at 'features.txt:two': PAGE is a page number from 1\n"},
        BadPoint{{"--start-at", "features.txt:"},
                 "quorvane: --start-at 'features.txt:': PAGE is a page number from 1\n"},
        // The fixture's features.txt has 3 pages: the archive is read first.
        BadPoint{{"--start-at", "features.txt:4"},
                 "quorvane: --start-at 'features.txt:4': features.txt in quorvane.res has 3 "
                 "pages, so no page 4\n"},
        BadPoint{{"--start-at", "general.txt:2"},
                 "quorvane: --start-at 'general.txt:2': general.txt in quorvane.res has 1 "
                 "page, so no page 2\n"},
        // A text the archive lacks: the show would start, and end only when
        // it came to the text.
        BadPoint{{"--start-at", "contacts.txt"},
                 "quorvane: --start-at 'contacts.txt': quorvane.res has no entry contacts.txt; "
                 "pack it into the archive, or start at another point\n",
                 without("contacts.txt")},
        BadPoint{{"--start-at", "CONTACTS.TXT:2"},
                 "quorvane: --start-at 'CONTACTS.TXT:2': quorvane.res has no entry "
                 "contacts.txt; pack it into the archive, or start at another point\n",
                 without("contacts.txt")},
        BadPoint{{"--start-at", "slide5"},
                 "quorvane: --start-at 'slide5' is no point of the show; " + allowed},
        BadPoint{{"--start-at", "slide0"},
                 "quorvane: --start-at 'slide0' is no point of the show; " + allowed},
        BadPoint{{"--start-at", "slide"},
                 "quorvane: --start-at 'slide' is no point of the show; " + allowed},
        BadPoint{{"--start-at"},
                 "quorvane: --start-at needs a value (POINT)\nTry 'quorvane --help'.\n"},
        BadPoint{{"--start-at="},
                 "quorvane: --start-at needs a non-empty value\nTry 'quorvane --help'.\n"}));

// A frame that shows opening slide k (1-4): its picture, drawn under black
// before it fades in.
bool shows_slide(const platform::IndexedPng& f, int k) {
    return all_pixels(f, fixture::debut_colour(k));
}

// A slide: the slides before it are never seen, and it comes at the very
// point of the song it comes at in the whole opening, at once.
TEST(StartAtSlide, EachSlideComesAtItsOwnPointOfTheSongWithNoneBeforeIt) {
    qvtest::TempDir whole_folder;
    // Long enough for the fixture's whole opening (slide 4 at about 7.4 s).
    const ShowRun whole = e2e::run_show(whole_folder, {"--max-time", "12"});
    ASSERT_EQ(whole.status, 3) << whole.err;
    const auto first_of = [](const ShowRun& run, int k) -> const e2e::FrameLine* {
        for (const e2e::FrameLine& line : run.frames)
            if (line.mode == "13h" && shows_slide(run.png(line.frame), k)) return &line;
        return nullptr;
    };
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE("slide" + std::to_string(k));
        const e2e::FrameLine* in_whole = first_of(whole, k);
        ASSERT_NE(in_whole, nullptr);
        qvtest::TempDir folder;
        const ShowRun run =
            e2e::run_show(folder, {"--start-at", "slide" + std::to_string(k), "--max-time", "3"});
        EXPECT_EQ(run.status, 3) << run.err;
        const e2e::FrameLine* first = first_of(run, k);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->order, in_whole->order);
        EXPECT_NEAR(first->row, in_whole->row, 1) << "the song's row when the slide is drawn";
        // At once: after the fade-out of the slide before, at most.
        EXPECT_LE(first->time_ms, 1000);
        for (const e2e::FrameLine& line : run.frames)
            for (int earlier = 1; earlier < k; ++earlier)
                EXPECT_FALSE(shows_slide(run.png(line.frame), earlier)) << "frame " << line.frame;
        // And it fades in to its own colours (the fade's last step is never
        // taken, as in 1997: one level short).
        const auto full = std::find_if(run.frames.begin(), run.frames.end(), [&](const auto& l) {
            const platform::IndexedPng f = run.png(l.frame);
            return shows_slide(f, k) && f.palette[0] >= 62 && f.palette[1] >= 10 * k - 1;
        });
        EXPECT_NE(full, run.frames.end());
    }
}

// The demo show started at page 2 of features.txt: its first frames show
// that page as the viewer draws it with the archive's own font, under the
// menu's colours, and the tour turns its pages from there.
TEST(StartAtDemo, APageOfFeaturesShowsFromTheFirstFrame) {
    qvtest::TempDir folder;
    const ShowRun run = e2e::run_in(folder.path().string(),
                                    {"--data", QV_DEMO_DATA, "--start-at", "features.txt:2"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ASSERT_GE(run.frames.size(), 2u);

    IRESFILE archive((std::string(QV_DEMO_DATA) + "/" + archive_file).c_str());
    ASSERT_TRUE(archive.is_open());
    TextDocument document(new LineReader(archive.open("features.txt")));
    ASSERT_GE(page_count(document, viewer_layout::lines_per_page), 2);
    const Bitmap expected = e2e::ViewerPages(archive).page(document, 1);
    const std::uint64_t page_two = e2e::text_area_digest(expected.pixels.get());

    std::vector<std::uint8_t> menu_pal(768);
    std::unique_ptr<IFILE>(archive.open(entry::menu_palette))->read(menu_pal.data(), 768);
    SpriteSet sprites;
    std::unique_ptr<IFILE>(sprites.load(archive.open(entry::button_sprites)));
    const Bitmap& cursor = *sprites.get(cursor_sprite);

    // The first frame: page 2 under menu1.pal, the song at the menu's point.
    const platform::IndexedPng first = run.png(run.frames.front().frame);
    EXPECT_EQ(run.frames.front().mode, "13h");
    EXPECT_EQ(run.frames.front().order, song_point_at_menu().position);
    EXPECT_EQ(run.frames.front().row, song_point_at_menu().row);
    EXPECT_EQ(e2e::text_area_digest(first.pixels.data()), page_two);
    EXPECT_EQ(first.palette, menu_pal);
    // Until the tour's first turn the page stays; only the cursor, drawn
    // from the next frame on, covers a little of it.
    int frames_checked = 0;
    for (const e2e::FrameLine& line : run.frames) {
        if (line.time_ms >= Tour::settle_ms) break;
        const platform::IndexedPng f = run.png(line.frame);
        int left = 320, right = -1, top = 200, bottom = -1;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < e2e::text_columns; ++x)
                if (f.pixels[std::size_t(y * 320 + x)] !=
                    expected.pixels[std::size_t(y * 320 + x)]) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        EXPECT_LT(right - left, int(cursor.width)) << "frame " << line.frame;
        EXPECT_LT(bottom - top, int(cursor.height)) << "frame " << line.frame;
        EXPECT_EQ(f.palette, menu_pal) << "frame " << line.frame;
        ++frames_checked;
    }
    EXPECT_GE(frames_checked, 2);
    sprites.destroy_sprites();
}

} // namespace
