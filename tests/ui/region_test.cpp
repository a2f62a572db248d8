#include "ui/region.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include "recording_region.h"
#include "scripted_input.h"
#include "ui/mouse.h"
#include "ui/region_list.h"

namespace {

using Calls = std::vector<std::string>;

TEST(Region, CornersInEitherOrderMakeTheSameRectangle) {
    CallLog log;
    const RecordingRegion in_order("a", 10, 20, 30, 40, &log);
    const RecordingRegion swapped("b", 30, 40, 10, 20, &log);
    const RecordingRegion mixed("c", 30, 20, 10, 40, &log);
    for (const Region* r : {&in_order, &swapped, &mixed}) {
        EXPECT_EQ(r->x0, 10);
        EXPECT_EQ(r->y0, 20);
        EXPECT_EQ(r->x1, 30);
        EXPECT_EQ(r->y1, 40);
    }
}

TEST(Region, ContainsIsHalfOpen) {
    CallLog log;
    const RecordingRegion r("a", 10, 20, 30, 40, &log);
    struct Case {
        int x, y;
        bool inside;
    };
    const Case cases[] = {{10, 20, true}, {29, 39, true},  {30, 20, false}, {10, 40, false},
                          {9, 25, false}, {15, 19, false}, {20, 30, true}};
    for (const Case& c : cases)
        EXPECT_EQ(r.contains(c.x, c.y), c.inside) << c.x << "," << c.y;
    EXPECT_TRUE(log.empty());
}

// The dispatch does not poll: it reads the state of the last poll, which the
// tests set directly.
struct DispatchTest : ::testing::Test {
    void put_mouse(int x, int y, std::uint8_t prev_buttons, std::uint8_t buttons) {
        mouse.x = std::uint16_t(x);
        mouse.y = std::uint16_t(y);
        mouse.prev_buttons = prev_buttons;
        mouse.buttons = buttons;
    }
    ScriptedInput input;
    Mouse mouse{312, 192};
    RegionList list{&mouse};
    CallLog log;
};

TEST_F(DispatchTest, MoveIntoAnotherRegionWithAPressCallsInTheFixedOrder) {
    RecordingRegion a("A", 0, 0, 320, 100, &log, &list);
    RecordingRegion b("B", 0, 100, 320, 200, &log, &list);
    list.push(&a);
    list.push(&b);
    list.current = &a;
    put_mouse(50, 150, 0, 1);
    list.dispatch();
    EXPECT_EQ(log,
              (Calls{"A.click_outside", "A.outside", "A.leave", "B.enter", "B.click", "B.inside"}));
    EXPECT_EQ(list.current, &b);
}

TEST_F(DispatchTest, PressInNoRegionCallsClickOutsideOnEveryRegion) {
    RecordingRegion a("A", 0, 0, 320, 50, &log, &list);
    RecordingRegion b("B", 0, 50, 320, 100, &log, &list);
    list.push(&a);
    list.push(&b);
    list.current = &b;
    put_mouse(50, 150, 0, 1);
    list.dispatch();
    EXPECT_EQ(log, (Calls{"A.click_outside", "A.outside", "B.click_outside", "B.outside"}));
    // Sticky: leaving every region leaves the current one current.
    EXPECT_EQ(list.current, &b);
}

TEST_F(DispatchTest, HeldButtonIsNoPress) {
    RecordingRegion a("A", 0, 0, 320, 200, &log, &list);
    list.push(&a);
    put_mouse(5, 5, 1, 1);
    list.dispatch();
    list.dispatch();
    EXPECT_EQ(log, (Calls{"A.enter", "A.inside", "A.inside"}));
}

TEST_F(DispatchTest, OverlappingRegionsTakeTurnsBeingCurrent) {
    RecordingRegion a("A", 0, 0, 200, 200, &log, &list);
    RecordingRegion b("B", 100, 0, 320, 200, &log, &list);
    list.push(&a);
    list.push(&b);
    put_mouse(150, 10, 0, 0);
    list.dispatch();
    EXPECT_EQ(log, (Calls{"A.enter", "A.inside", "A.leave", "B.enter", "B.inside"}));
    log.clear();
    list.dispatch();
    EXPECT_EQ(log, (Calls{"B.leave", "A.enter", "A.inside", "A.leave", "B.enter", "B.inside"}));
}

TEST_F(DispatchTest, ClearCurrentMakesTheRegionUnderTheMouseEnterAgainWithoutLeave) {
    RecordingRegion a("A", 0, 0, 320, 100, &log, &list);
    RecordingRegion b("B", 0, 100, 320, 200, &log, &list);
    list.push(&a);
    list.push(&b);
    put_mouse(10, 10, 0, 0);
    list.dispatch();
    list.clear_current();
    EXPECT_EQ(list.current, nullptr);
    log.clear();
    list.dispatch();
    EXPECT_EQ(log, (Calls{"A.enter", "A.inside", "B.outside"}));
}

TEST_F(DispatchTest, EmptySlotIsSkipped) {
    RecordingRegion a("A", 0, 0, 320, 200, &log, &list);
    list.push(nullptr);
    list.push(&a);
    put_mouse(10, 10, 0, 0);
    list.dispatch();
    EXPECT_EQ(log, (Calls{"A.enter", "A.inside"}));
}

TEST_F(DispatchTest, PopEmptiesTheLastSlotAndReturnsItsRegion) {
    RecordingRegion a("A", 0, 0, 320, 100, &log, &list);
    RecordingRegion b("B", 0, 100, 320, 200, &log, &list);
    list.push(&a);
    list.push(&b);
    EXPECT_EQ(list.pop(), &b);
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(list.regions[1], nullptr);
    put_mouse(10, 150, 0, 0);
    list.dispatch();
    EXPECT_EQ(log, (Calls{"A.outside"}));
}

TEST_F(DispatchTest, FullListRefusesAnotherRegion) {
    std::vector<RecordingRegion> regions;
    regions.reserve(RegionList::capacity + 1);
    for (int i = 0; i <= RegionList::capacity; ++i)
        regions.emplace_back("R", 0, i, 320, i + 1, &log, &list);
    ::testing::internal::CaptureStderr();
    for (RecordingRegion& r : regions)
        list.push(&r);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(list.count, RegionList::capacity);
    EXPECT_EQ(list.regions[RegionList::capacity - 1], &regions[RegionList::capacity - 1]);
    // One line for the one region refused.
    EXPECT_EQ(err, "RegionList: no room for another region\n");
}

TEST(RegionListDeathTest, PoppingAnEmptyListEndsTheProgramWithStatus0) {
    EXPECT_EXIT(
        {
            // Standard output joins standard error so that the message is seen.
            std::fflush(stdout);
            dup2(fileno(stderr), fileno(stdout));
            RegionList list(nullptr);
            list.pop();
        },
        ::testing::ExitedWithCode(0), "^Popping too many windows\n$");
}

} // namespace
