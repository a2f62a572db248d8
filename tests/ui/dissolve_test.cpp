/*
 * Tests the dissolve transition. make_wipe_table sorts every screen position into one list per
 * mask colour, and dissolve_ascending or dissolve_descending copy the viewer picture onto the
 * screen a group of colours per retrace, from colour 0 up or from 255 down. Masks are functions of
 * x and y; after use_mask the tests take the table from presentation().wipe_table. input.on_frame
 * captures the screen at each retrace's end, so a test can check exactly which colours are visible
 * after each step and how many retraces a dissolve takes.
 */
#include "ui/dissolve.h"

#include <gtest/gtest.h>

#include <functional>

#include "show_fixture.h"

namespace {

using Mask = std::function<std::uint8_t(int, int)>;

struct NamedMask {
    const char* name;
    Mask colour_at;
};

// The masks cover a spread of colours, a single colour at either end and in the middle, and
// scattered values.
const NamedMask masks[] = {
    {"diagonal", [](int x, int y) { return std::uint8_t(x * 7 + y * 13); }},
    {"all 0", [](int, int) { return std::uint8_t(0); }},
    {"all 255", [](int, int) { return std::uint8_t(255); }},
    {"all 100", [](int, int) { return std::uint8_t(100); }},
    {"noise",
     [](int x, int y) {
         // The product wraps at 32 bits, and its top byte gives a scattered colour for each
         // position.
         std::uint32_t h = std::uint32_t(y * 320 + x) * 2654435761u;
         return std::uint8_t(h >> 24);
     }},
};

std::vector<std::uint8_t> mask_pixels(const Mask& m) {
    // One byte per pixel, row by row, at offset y * screen_w + x, 64000 in all.
    std::vector<std::uint8_t> out(screen_w * screen_h);
    for (int y = 0; y < screen_h; ++y)
        for (int x = 0; x < screen_w; ++x)
            out[std::size_t(y * screen_w + x)] = m(x, y);
    return out;
}

TEST(WipeTable, ListsHoldEveryPositionOnceInColumnOrder) {
    for (const NamedMask& m : masks) {
        SCOPED_TRACE(m.name);
        const std::vector<std::uint8_t> mask = mask_pixels(m.colour_at);
        const std::unique_ptr<WipeTable> table = make_wipe_table(mask.data());
        // Counts how often each offset appears across all the lists; the check at the end demands
        // exactly once for every one of the 64000 positions.
        std::vector<int> seen(mask.size(), 0);
        std::uint32_t total = 0;
        for (int c = 0; c < WipeTable::colours; ++c) {
            const WipeList& list = table->lists[c];
            total += list.count;
            // Starting at -1 lets the first key, which can be 0, pass the increasing check.
            std::int64_t last_key = -1;
            for (std::uint32_t i = 0; i < list.count; ++i) {
                const std::uint32_t o = list.offsets[i];
                ASSERT_LT(o, mask.size());
                EXPECT_EQ(mask[o], c);
                ++seen[o];
                // Column by column from the left, each column from the top.
                const std::int64_t key = std::int64_t(o % screen_w) * screen_h + o / screen_w;
                EXPECT_GT(key, last_key);
                last_key = key;
            }
        }
        EXPECT_EQ(total, 64000u);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 64000);
    }
}

struct DissolveTest : ShowFixture {
    DissolveTest() {
        menu_picture->draw_on(*screen, 0, 0);
        before = display();
    }
    Pixels before;
};

TEST_F(DissolveTest, EndsWithThePictureWhateverTheMaskInBothOrders) {
    for (const NamedMask& m : masks) {
        for (bool ascending : {true, false}) {
            SCOPED_TRACE(std::string(m.name) + (ascending ? " ascending" : " descending"));
            use_mask(m.colour_at);
            menu_picture->draw_on(*screen, 0, 0);
            const std::int64_t start = platform::frames_ended();
            if (ascending)
                dissolve_ascending(*presentation().wipe_table, *viewer_picture, 3);
            else
                dissolve_descending(*presentation().wipe_table, *viewer_picture, 3);
            // 256 colours in groups of 3 need 86 retraces, the last group holding only colour 255
            // or colour 0.
            EXPECT_EQ(platform::frames_ended() - start, 86);
            EXPECT_EQ(difference(display(), pixels_of(*viewer_picture)), "");
        }
    }
}

TEST_F(DissolveTest, EachRetraceRevealsTheNextThreeColours) {
    const Mask m = masks[0].colour_at;
    for (bool ascending : {true, false}) {
        SCOPED_TRACE(ascending ? "ascending" : "descending");
        menu_picture->draw_on(*screen, 0, 0);
        std::vector<Pixels> frames; // what each retrace's end shows
        input.on_frame = [&](std::int64_t) { frames.push_back(display()); };
        (ascending ? dissolve_ascending : dissolve_descending)(*presentation().wipe_table,
                                                               *viewer_picture, 3);
        input.on_frame = nullptr;
        ASSERT_EQ(frames.size(), 86u);
        for (std::size_t j = 0; j < frames.size(); ++j) {
            // Groups 0 .. j-1 were copied after the retraces before frame j.
            const int done = 3 * int(j);
            Pixels want = before;
            for (int y = 0; y < screen_h; ++y)
                for (int x = 0; x < screen_w; ++x) {
                    const int c = m(x, y);
                    // For example, at frame 2 the ascending order shows colours 0 to 5 and the
                    // descending order shows 250 to 255.
                    const bool shown = ascending ? c < done : c > 255 - done;
                    if (shown)
                        want[std::size_t(y * screen_w + x)] =
                            viewer_picture->pixels[std::size_t(y * screen_w + x)];
                }
            ASSERT_EQ(difference(frames[j], want), "") << "frame " << j;
        }
    }
}

TEST_F(DissolveTest, OneColourMaskRevealsAllInTheStepOfThatColour) {
    struct Case {
        std::uint8_t colour;
        bool ascending;
        std::size_t step; // counted from 0
    };
    // The step is colour / 3 ascending and (255 - colour) / 3 descending: 100 gives 33 and 51, and
    // 255 ascending gives 85.
    const Case cases[] = {{0, true, 0},    {100, true, 33}, {255, true, 85},
                          {255, false, 0}, {0, false, 85},  {100, false, 51}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.colour) + (c.ascending ? " ascending" : " descending"));
        use_mask([&](int, int) { return c.colour; });
        menu_picture->draw_on(*screen, 0, 0);
        std::vector<bool> changed;
        Pixels last = display();
        input.on_frame = [&](std::int64_t) {
            const Pixels now = display();
            changed.push_back(now != last);
            last = now;
        };
        (c.ascending ? dissolve_ascending : dissolve_descending)(*presentation().wipe_table,
                                                                 *viewer_picture, 3);
        input.on_frame = nullptr;
        // No retrace follows the last group's copy, so its change is recorded here, after the call
        // returns.
        changed.push_back(display() != last);
        changed.erase(changed.begin()); // the first retrace follows no copy
        ASSERT_EQ(changed.size(), 86u);
        for (std::size_t s = 0; s < changed.size(); ++s)
            EXPECT_EQ(changed[s], s == c.step) << s;
        EXPECT_EQ(difference(display(), pixels_of(*viewer_picture)), "");
    }
}

TEST_F(DissolveTest, RetracesAreTheGroupCountForAnySpeed) {
    struct Case {
        std::int32_t n;
        std::int64_t frames;
    };
    // A speed below 1 counts as 1 instead of never ending.
    const Case cases[] = {{1, 256}, {2, 128},  {3, 86},  {5, 52},  {100, 3},
                          {256, 1}, {1000, 1}, {0, 256}, {-4, 256}};
    for (const Case& c : cases) {
        for (bool ascending : {true, false}) {
            menu_picture->draw_on(*screen, 0, 0);
            const std::int64_t start = platform::frames_ended();
            (ascending ? dissolve_ascending : dissolve_descending)(*presentation().wipe_table,
                                                                   *viewer_picture, c.n);
            EXPECT_EQ(platform::frames_ended() - start, c.frames) << c.n;
            EXPECT_EQ(difference(display(), pixels_of(*viewer_picture)), "") << c.n;
        }
    }
}

TEST_F(DissolveTest, PictureOfAnotherSizeIsNotShown) {
    // A 100 by 100 picture does not match the 320 by 200 screen; both orders must leave the screen
    // as it was.
    Bitmap small(100, 100);
    dissolve_ascending(*presentation().wipe_table, small, 3);
    dissolve_descending(*presentation().wipe_table, small, 3);
    EXPECT_EQ(difference(display(), before), "");
}

TEST_F(DissolveTest, BuildStoresTheTableInThePresentation) {
    const Presentation& p = presentation();
    EXPECT_NE(p.wipe_table, nullptr);
    // A short mask stream gives colour 0 for what is missing.
    const std::uint8_t few[3] = {9, 9, 9};
    IMEMFILE stream(few, 3);
    // The returned table is the one the presentation now holds; the three 9s fill list 9 and the
    // other 63997 positions land in list 0.
    const WipeTable* table = build_wipe_table(&stream);
    EXPECT_EQ(p.wipe_table, table);
    EXPECT_EQ(table->lists[9].count, 3u);
    EXPECT_EQ(table->lists[0].count, 64000u - 3u);
}

} // namespace
