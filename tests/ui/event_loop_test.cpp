#include <gtest/gtest.h>

#include <algorithm>

#include "recording_region.h"
#include "show_fixture.h"
#include "ui/cursor.h"
#include "ui/region_list.h"

namespace {

std::int64_t now_ms() {
    return platform::ticks_to_ms(platform::now());
}

struct EventLoopTest : ShowFixture {
    EventLoopTest() {
        menu_picture->draw_on(*screen, 0, 0);
        picture = display();
    }
    Pixels picture;
    CallLog log;
};

TEST_F(EventLoopTest, RightButtonHeldAtTheStartEndsTheLoopAtOnce) {
    RegionList list(mouse.get());
    RecordingRegion all("A", 0, 0, 320, 200, &log, &list);
    list.push(&all);
    input.buttons(0, 2);
    event_loop(list);
    EXPECT_TRUE(log.empty()); // no pass dispatched
    EXPECT_FALSE(presentation().cursor.cursor_shown);
    EXPECT_EQ(difference(display(), picture), "");
    EXPECT_LT(now_ms(), 50);
}

TEST_F(EventLoopTest, EmptyListOnlyMovesTheCursorUntilARightClick) {
    RegionList list(mouse.get());
    Pixels at_200ms;
    input.move(100, 60, 70)
        .move(150, 200, 150)
        .at(200, [&] { at_200ms = display(); })
        .click(300, 2);
    event_loop(list);
    EXPECT_FALSE(input.timed_out);
    EXPECT_EQ(difference(at_200ms, with_cursor(picture)), "");
    EXPECT_EQ(mouse->x, 200);
    EXPECT_EQ(mouse->y, 150);
    // Down at the end, without a trace.
    EXPECT_FALSE(presentation().cursor.cursor_shown);
    EXPECT_EQ(difference(display(), picture), "");
    EXPECT_GE(now_ms(), 300);
}

TEST_F(EventLoopTest, AHeldLeftButtonClicksOnce) {
    RegionList list(mouse.get());
    RecordingRegion all("A", 0, 0, 320, 200, &log, &list);
    list.push(&all);
    input.move(0, 50, 50).buttons(100, 1).buttons(400, 0).click(500, 2);
    event_loop(list);
    EXPECT_FALSE(input.timed_out);
    EXPECT_EQ(std::count(log.begin(), log.end(), "A.click"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "A.enter"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "A.click_outside"), 0);
}

// The viewer's shape: a region whose click runs a nested loop on another list.
RegionList* inner_list = nullptr;
std::int64_t inner_ended_ms = -1;
void run_inner_loop() {
    event_loop(*inner_list);
    inner_ended_ms = now_ms();
}

TEST_F(EventLoopTest, TheRightClickThatEndsANestedLoopDoesNotEndTheOuterOne) {
    RegionList outer(mouse.get());
    RegionList inner(mouse.get());
    RecordingRegion a("A", 0, 0, 320, 200, &log, &outer);
    RecordingRegion b("B", 0, 0, 320, 200, &log, &inner);
    a.on_click = run_inner_loop;
    inner_list = &inner;
    outer.push(&a);
    inner.push(&b);
    // The left button is still down when the nested loop starts, and the
    // right one still down when control returns to the outer loop.
    input.move(0, 50, 50).buttons(100, 1).buttons(600, 0).buttons(1000, 2).buttons(1500, 0).click(
        2000, 2);
    event_loop(outer);
    EXPECT_FALSE(input.timed_out);
    EXPECT_GE(inner_ended_ms, 1000);
    EXPECT_LT(inner_ended_ms, 1100);
    EXPECT_GE(now_ms(), 2000); // the outer loop went on to the second right click
    EXPECT_EQ(std::count(log.begin(), log.end(), "A.click"), 1);
    // The press that opened the nested loop is consumed by its first poll.
    EXPECT_EQ(std::count(log.begin(), log.end(), "B.click"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "B.enter"), 1);
    EXPECT_FALSE(presentation().cursor.cursor_shown);
}

} // namespace
