/*
 * Tests Region's rectangle normalising and half-open containment, and RegionList's dispatch order,
 * sticky current region, pop, capacity and fatal empty pop. Each RecordingRegion logs every
 * callback as "name.op" into a shared log, so an expected list fixes both which callbacks run and
 * their order. Dispatch reads the Mouse fields left by the last poll, and the tests write those
 * fields directly instead of polling. Parameterised cases describe the slots, the current slot,
 * the mouse state and the log expected from each successive dispatch.
 */
#include "ui/region.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <unistd.h>

#include "recording_region.h"
#include "scripted_input.h"
#include "ui/mouse.h"
#include "ui/region_list.h"

namespace {

using Calls = std::vector<std::string>;

// Each axis is sorted on its own: (30, 20)-(10, 40) becomes x 10..30 and y 20..40.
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

// The rule is x in [x0, x1) and y in [y0, y1), so (30, 20) and (10, 40) on the far edges are
// outside. Contains makes no callbacks, which the empty log confirms.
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
    // With prev_buttons 0 and buttons 1 dispatch sees a press; with 1 and 1 the button is merely
    // held.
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

// One dispatch case: the regions in their slots (no name: an empty slot),
// the current one, the state of the last poll, and the calls each dispatch
// makes, in order.
struct Slot {
    const char* name;
    int x0, y0, x1, y1;
};
struct DispatchCase {
    const char* what;
    std::vector<Slot> slots;
    int current; // a slot, or -1 for none
    int x, y;
    std::uint8_t prev_buttons, buttons;
    std::vector<Calls> calls; // one list a dispatch
    int current_after;
};

class DispatchCaseTest : public DispatchTest, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(DispatchCaseTest, CallsInTheFixedOrder) {
    const DispatchCase& c = GetParam();
    std::vector<std::unique_ptr<RecordingRegion>> regions;
    for (const Slot& slot : c.slots) {
        regions.push_back(slot.name
                              ? std::make_unique<RecordingRegion>(slot.name, slot.x0, slot.y0,
                                                                  slot.x1, slot.y1, &log, &list)
                              : nullptr);
        // An unnamed slot pushes nullptr, leaving an empty entry that dispatch must skip.
        list.push(regions.back().get());
    }
    // Slot -1 maps to no current region.
    auto region = [&](int slot) { return slot < 0 ? nullptr : regions[std::size_t(slot)].get(); };
    list.current = region(c.current);
    put_mouse(c.x, c.y, c.prev_buttons, c.buttons);
    for (std::size_t i = 0; i < c.calls.size(); ++i) {
        log.clear();
        list.dispatch();
        // The mouse state is left unchanged between dispatches, so later lists show what repeating
        // the same state does.
        EXPECT_EQ(log, c.calls[i]) << "dispatch " << i + 1;
    }
    EXPECT_EQ(list.current, region(c.current_after));
}

// The rows show the order per region in slot order. Outside the mouse it gets click_outside on a
// press, then outside. Under the mouse, if it is not current, the current one leaves and it enters
// and becomes current; then it gets click on a press, and inside. Two overlapping regions
// therefore swap the current role on every dispatch, and B, the later one, ends current.
INSTANTIATE_TEST_SUITE_P(
    Cases, DispatchCaseTest,
    ::testing::Values(
        DispatchCase{
            "MoveIntoAnotherRegionWithAPress",
            {{"A", 0, 0, 320, 100}, {"B", 0, 100, 320, 200}},
            0,
            50,
            150,
            0,
            1,
            {{"A.click_outside", "A.outside", "A.leave", "B.enter", "B.click", "B.inside"}},
            1},
        // Sticky: leaving every region leaves the current one current.
        DispatchCase{"PressInNoRegionCallsClickOutsideOnEveryRegion",
                     {{"A", 0, 0, 320, 50}, {"B", 0, 50, 320, 100}},
                     1,
                     50,
                     150,
                     0,
                     1,
                     {{"A.click_outside", "A.outside", "B.click_outside", "B.outside"}},
                     1},
        DispatchCase{"HeldButtonIsNoPress",
                     {{"A", 0, 0, 320, 200}},
                     -1,
                     5,
                     5,
                     1,
                     1,
                     {{"A.enter", "A.inside"}, {"A.inside"}},
                     0},
        DispatchCase{"OverlappingRegionsTakeTurnsBeingCurrent",
                     {{"A", 0, 0, 200, 200}, {"B", 100, 0, 320, 200}},
                     -1,
                     150,
                     10,
                     0,
                     0,
                     {{"A.enter", "A.inside", "A.leave", "B.enter", "B.inside"},
                      {"B.leave", "A.enter", "A.inside", "A.leave", "B.enter", "B.inside"}},
                     1},
        DispatchCase{"EmptySlotIsSkipped",
                     {{nullptr, 0, 0, 0, 0}, {"A", 0, 0, 320, 200}},
                     -1,
                     10,
                     10,
                     0,
                     0,
                     {{"A.enter", "A.inside"}},
                     1}),
    [](const ::testing::TestParamInfo<DispatchCase>& info) {
        // The case name becomes the test name, so names must stay unique and usable as
        // identifiers.
        return std::string(info.param.what);
    });

TEST_F(DispatchTest, ClearCurrentMakesTheRegionUnderTheMouseEnterAgainWithoutLeave) {
    RecordingRegion a("A", 0, 0, 320, 100, &log, &list);
    RecordingRegion b("B", 0, 100, 320, 200, &log, &list);
    list.push(&a);
    list.push(&b);
    put_mouse(10, 10, 0, 0);
    list.dispatch();
    // After clear_current, A has no current region to displace, so it enters again with no leave
    // before it.
    list.clear_current();
    EXPECT_EQ(list.current, nullptr);
    log.clear();
    list.dispatch();
    EXPECT_EQ(log, (Calls{"A.enter", "A.inside", "B.outside"}));
}

TEST_F(DispatchTest, PopEmptiesTheLastSlotAndReturnsItsRegion) {
    RecordingRegion a("A", 0, 0, 320, 100, &log, &list);
    RecordingRegion b("B", 0, 100, 320, 200, &log, &list);
    list.push(&a);
    list.push(&b);
    // Pop returns the last region and nulls its slot. The next dispatch reaches only A, even
    // though the mouse is where B was.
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
    // Pushing capacity + 1 regions: the extra one is refused with a single stderr line, and the
    // first capacity regions stay in place.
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
    // EXPECT_EXIT matches only standard error, so stdout is flushed and redirected there. Popping
    // an empty list must print its message to stdout and exit with status 0.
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
