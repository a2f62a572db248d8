/*
 * Checks the cursor layer: first the overlap rule of rects_overlap on its own, then, on the
 * fixture's screen and mouse, showing, hiding, redrawing and tracking the cursor and drawing under
 * it. Each fixture test draws the menu picture, keeps its pixels, places the mouse and compares
 * display() with that picture or with with_cursor of it. A background saved twice, saved stale or
 * put back at the wrong place therefore shows as a difference. presentation().cursor tells whether
 * the cursor is up and where it was drawn.
 */
#include "ui/cursor.h"

#include <gtest/gtest.h>

#include "show_fixture.h"

namespace {

// The cursor at 10,10 with size 8 spans columns and rows 10 to 17; a second rectangle at x 6 with
// width 5 counts as width 4, ending at column 9, so it misses.
TEST(RectsOverlap, EightByEightCursorAtTenTen) {
    struct Case {
        int x, y, w, h;
        bool overlap;
        const char* why;
    };
    const Case cases[] = {
        {16, 10, 4, 8, true, "shares columns 16 and 17"},
        {18, 10, 4, 8, false, "touches at column 18, shares none"},
        {6, 10, 5, 8, false, "shares column 10, but an odd width drops its last column"},
        {6, 10, 6, 8, true, "shares column 10 and 11"},
        {2, 10, 8, 8, false, "ends at column 9"},
        {10, 16, 8, 4, true, "shares rows 16 and 17"},
        {10, 18, 8, 4, false, "starts below the cursor"},
        {10, 6, 8, 5, false, "odd height drops the shared row 10"},
        {12, 12, 2, 2, true, "inside"},
        {0, 0, 320, 200, true, "covers it"},
        {16, 18, 4, 4, false, "shares columns but no row"},
        {10, 10, 1, 1, false, "one pixel halves to nothing"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rects_overlap(10, 10, 8, 8, c.x, c.y, c.w, c.h), c.overlap) << c.why;
}

// The first rectangle sits at the origin with height 3, which counts as 2 rows, while x2, y2, the
// widths and the second height run over small ranges on both sides of it.
TEST(RectsOverlap, IsTheIntervalTestWithOddSizesRoundedDown) {
    // For sizes that are not negative: x1 < x2 + 2(w2/2) and x2 < x1 + 2(w1/2),
    // likewise vertically.
    for (int w1 = 0; w1 <= 5; ++w1)
        for (int w2 = 0; w2 <= 5; ++w2)
            for (int x2 = -8; x2 <= 8; ++x2)
                for (int h2 = 1; h2 <= 3; ++h2)
                    for (int y2 = -3; y2 <= 3; ++y2) {
                        // For example, w1 3, x2 1, w2 1 gives 0 < 1 and 1 < 2, an overlap; x2 0
                        // with w2 1 gives 0 < 0, none, since width 1 halves to nothing.
                        const bool across = 0 < x2 + 2 * (w2 / 2) && x2 < 2 * (w1 / 2);
                        const bool down = 0 < y2 + 2 * (h2 / 2) && y2 < 2 * (3 / 2);
                        EXPECT_EQ(rects_overlap(0, 0, w1, 3, x2, y2, w2, h2), across && down)
                            << w1 << " " << w2 << " " << x2 << " " << h2 << " " << y2;
                    }
}

struct CursorTest : ShowFixture {
    CursorTest() {
        menu_picture->draw_on(*screen, 0, 0);
        // Kept before any cursor is drawn, as the baseline for with_cursor and for the checks
        // after hiding.
        picture = display();
    }
    void place_mouse(int x, int y) {
        // Moves the host pointer and polls at once, so mouse already holds the new place when the
        // cursor calls that follow run.
        platform::mouse_host_move(x, y);
        mouse->poll();
    }
    Pixels picture;
};

TEST_F(CursorTest, ShowTwiceDrawsAndSavesOnce) {
    place_mouse(40, 30);
    show_cursor();
    show_cursor(); // a second save would keep the cursor's own pixels
    EXPECT_TRUE(presentation().cursor.cursor_shown);
    EXPECT_EQ(presentation().cursor.cursor_x, 40);
    EXPECT_EQ(presentation().cursor.cursor_y, 30);
    EXPECT_EQ(difference(display(), with_cursor(picture)), "");
    hide_cursor();
    EXPECT_FALSE(presentation().cursor.cursor_shown);
    EXPECT_EQ(difference(display(), picture), "");
}

TEST_F(CursorTest, HideWhileDownChangesNothing) {
    place_mouse(40, 30);
    show_cursor();
    hide_cursor();
    auto block = solid(cursor_size, cursor_size, 9);
    block->draw_on(*screen, 40, 30); // a stale background would wipe this
    const Pixels before = display();
    // The second hide, with the cursor already down, must restore nothing over the block drawn
    // since.
    hide_cursor();
    EXPECT_EQ(difference(display(), before), "");
}

TEST_F(CursorTest, RedrawFollowsTheMouseWithoutTraces) {
    place_mouse(40, 30);
    show_cursor();
    place_mouse(44, 33); // overlapping the old place
    redraw_cursor();
    EXPECT_EQ(difference(display(), with_cursor(picture)), "");
    hide_cursor();
    redraw_cursor(); // from down: up afterwards
    EXPECT_TRUE(presentation().cursor.cursor_shown);
    EXPECT_EQ(difference(display(), with_cursor(picture)), "");
}

TEST_F(CursorTest, TrackRedrawsOnlyAfterAMovementAndAtTheEndOfARetrace) {
    place_mouse(40, 30);
    show_cursor();
    // A move makes tracking wait for at least one retrace to end and return outside the retrace;
    // with the mouse still, nothing is redrawn and cursor_x stays 40.
    const std::int64_t frames = platform::frames_ended();
    track_cursor(); // still
    EXPECT_EQ(presentation().cursor.cursor_x, 40);
    platform::mouse_host_move(100, 90);
    track_cursor();
    EXPECT_GT(platform::frames_ended(), frames);
    EXPECT_FALSE(platform::in_vertical_retrace(platform::now()));
    EXPECT_EQ(presentation().cursor.cursor_x, 100);
    EXPECT_EQ(presentation().cursor.cursor_y, 90);
    EXPECT_EQ(difference(display(), with_cursor(picture)), "");
}

TEST_F(CursorTest, DrawingBesideTheCursorLeavesItAlone) {
    place_mouse(40, 30);
    show_cursor();
    // The saved background is poisoned: were the cursor taken down, it would show.
    cursor_background->pixels[0] = 77;
    auto block = solid(10, 10, 60);
    draw_under_cursor(*screen, *block, 48, 30); // touching, no shared column
    Pixels want = with_cursor(picture);
    put(want, *block, 48, 30);
    EXPECT_EQ(difference(display(), want), "");
    // The poisoned byte survives, so the cursor was neither taken down nor its background saved
    // again.
    EXPECT_EQ(cursor_background->pixels[0], 77);
}

TEST_F(CursorTest, DrawingUnderTheCursorKeepsItOnTop) {
    place_mouse(40, 30);
    show_cursor();
    auto block = solid(10, 10, 60);
    // The block at 44,34 overlaps the cursor's columns and rows 40 to 47; the cursor must stay
    // drawn over it, and hiding must reveal the block, so the saved background took in the block.
    draw_under_cursor(*screen, *block, 44, 34);
    Pixels under = picture;
    put(under, *block, 44, 34);
    EXPECT_EQ(difference(display(), with_cursor(under)), "");
    hide_cursor();
    EXPECT_EQ(difference(display(), under), "");
}

TEST_F(CursorTest, OverlapWhileDownPutsTheCursorUpAtTheMouse) {
    place_mouse(40, 30);
    show_cursor();
    hide_cursor();
    place_mouse(120, 80); // not yet drawn there
    auto block = solid(10, 10, 60);
    draw_under_cursor(*screen, *block, 42, 32); // overlaps where it was last drawn
    Pixels under = picture;
    put(under, *block, 42, 32);
    // Drawing over where the down cursor was last drawn puts it back up, at the mouse's present
    // place 120,80 rather than the old one.
    EXPECT_TRUE(presentation().cursor.cursor_shown);
    EXPECT_EQ(presentation().cursor.cursor_x, 120);
    EXPECT_EQ(difference(display(), with_cursor(under)), "");
}

TEST_F(CursorTest, CursorNeverCoversTheLastColumnOrRow) {
    // With the mouse far outside the screen, the rows checked next show that the last column and
    // the last row keep the picture's pixels.
    platform::mouse_host_move(1000, 1000);
    mouse->poll();
    show_cursor();
    const Pixels shown = display();
    for (int y = 0; y < screen_h; ++y)
        EXPECT_EQ(shown[std::size_t(y * screen_w + screen_w - 1)],
                  picture[std::size_t(y * screen_w + screen_w - 1)]);
    for (int x = 0; x < screen_w; ++x)
        EXPECT_EQ(shown[std::size_t((screen_h - 1) * screen_w + x)],
                  picture[std::size_t((screen_h - 1) * screen_w + x)]);
    EXPECT_EQ(difference(shown, with_cursor(picture)), "");
}

} // namespace
