/*
 * Tests the Mouse wrapper against the emulated mouse driver. Construction hands the driver the
 * cursor ranges. Each poll clamps the driver position into [0, limit), keeps the previous position
 * and button byte so that moves and click edges can be derived, and lets emulated time advance.
 * Every test starts from a fresh machine and drives the driver's host side directly. A death test
 * checks that the program ends with status 255, back in text mode, when no driver is installed.
 */
#include "ui/mouse.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/machine/mouse_driver.h"
#include "platform/machine/process.h"
#include "platform/machine/vga.h"
#include "scripted_input.h"

namespace {

// The range the show gives the driver: the screen less an 8x8 cursor.
constexpr std::uint16_t range_x = 312;
// Here 320 - 8 = 312 and 200 - 8 = 192, the same ranges the show fixture gives its Mouse.
constexpr std::uint16_t range_y = 192;

struct MouseTest : ::testing::Test {
    ScriptedInput input; // a fresh machine: clock, VGA and driver reset
};

TEST_F(MouseTest, SetUpLeavesPointerAtCentreAndFirstPollReportsIt) {
    Mouse mouse(range_x, range_y);
    EXPECT_EQ(mouse.limit_x, range_x);
    EXPECT_EQ(mouse.limit_y, range_y);
    EXPECT_FALSE(mouse.driver_cursor_shown);
    EXPECT_EQ(mouse.x, 0);
    EXPECT_EQ(mouse.y, 0);

    // Before any poll x and y read 0. The driver starts at the centre of its range, so the first
    // poll reports 156, 96 and counts as a move from 0, 0.
    mouse.poll();
    EXPECT_TRUE(mouse.moved);
    EXPECT_EQ(mouse.x, range_x / 2);
    EXPECT_EQ(mouse.y, range_y / 2);
    EXPECT_EQ(mouse.prev_x, 0);
    EXPECT_EQ(mouse.prev_y, 0);
}

TEST_F(MouseTest, SetUpGivesTheDriverTheRanges) {
    Mouse mouse(range_x, range_y);
    platform::mouse_host_move(1000, 1000); // the driver stops at its range
    mouse.poll();
    // The limit itself is reachable in the driver and becomes limit - 1.
    EXPECT_EQ(mouse.x, range_x - 1);
    EXPECT_EQ(mouse.y, range_y - 1);
    // Host moves are absolute positions: -5 stops at the lower bound 0, and y returns to 0.
    platform::mouse_host_move(-5, 0);
    mouse.poll();
    EXPECT_EQ(mouse.x, 0);
    EXPECT_EQ(mouse.y, 0);
}

TEST_F(MouseTest, PollClampsEveryCoordinate) {
    struct Case {
        int host_x, host_y;
        std::uint16_t x, y;
    };
    // All cases run in turn on one Mouse, but host moves are absolute, so each result depends only
    // on its own row. For example, host 312 reaches the driver's limit and is reported as 311.
    const Case cases[] = {
        {0, 0, 0, 0},
        {range_x, range_y, range_x - 1, range_y - 1},
        {range_x - 1, range_y - 1, range_x - 1, range_y - 1},
        {range_x - 2, 5, range_x - 2, 5},
        {100, range_y, 100, range_y - 1},
    };
    Mouse mouse(range_x, range_y);
    for (const Case& c : cases) {
        platform::mouse_host_move(c.host_x, c.host_y);
        mouse.poll();
        EXPECT_EQ(mouse.x, c.x) << c.host_x;
        EXPECT_EQ(mouse.y, c.y) << c.host_y;
    }
}

// The third poll sees no change, so moved goes false while prev stays at 10, 20. Prev holds the
// position before the last move, not the last poll's position.
TEST_F(MouseTest, StillPointerKeepsPreviousPosition) {
    Mouse mouse(range_x, range_y);
    platform::mouse_host_move(10, 20);
    mouse.poll();
    platform::mouse_host_move(30, 40);
    mouse.poll();
    EXPECT_TRUE(mouse.moved);
    EXPECT_EQ(mouse.prev_x, 10);
    EXPECT_EQ(mouse.prev_y, 20);
    mouse.poll();
    EXPECT_FALSE(mouse.moved);
    EXPECT_EQ(mouse.x, 30);
    EXPECT_EQ(mouse.y, 40);
    EXPECT_EQ(mouse.prev_x, 10);
    EXPECT_EQ(mouse.prev_y, 20);
}

TEST_F(MouseTest, ClickEdgesFollowTheButtonBytes) {
    // Button bytes at successive polls, and the edges each poll reports.
    struct Step {
        std::uint8_t buttons;
        bool left, right;
    };
    // Bit 0 (value 1) is the left button and bit 1 (value 2) the right one. An edge is a bit set
    // at this poll and clear at the one before. For example, going from 2 to 3 sets bit 0, so it
    // is a left click only.
    const Step steps[] = {
        {1, true, false},  // the first poll after set-up sees a held button as a press
        {1, false, false}, // held: no second edge
        {1, false, false}, {3, false, true}, // right pressed while left held: right only
        {2, false, false}, {3, true, false}, {0, false, false}, {2, false, true},
    };
    Mouse mouse(range_x, range_y);
    int i = 0;
    for (const Step& s : steps) {
        platform::mouse_host_buttons(s.buttons);
        mouse.poll();
        EXPECT_EQ(mouse.buttons, s.buttons) << i;
        EXPECT_EQ(mouse.left_clicked(), s.left) << i;
        EXPECT_EQ(mouse.right_clicked(), s.right) << i;
        // The tests read the last poll only: asking again changes nothing.
        EXPECT_EQ(mouse.left_clicked(), s.left) << i;
        ++i;
    }
}

// Only the state at each poll is sampled, so a press and a release between two polls leave both
// polls seeing 0.
TEST_F(MouseTest, PressAndReleaseBetweenPollsIsNotSeen) {
    Mouse mouse(range_x, range_y);
    mouse.poll();
    platform::mouse_host_buttons(1);
    platform::mouse_host_buttons(0);
    mouse.poll();
    EXPECT_FALSE(mouse.left_clicked());
}

// Loops that spin on poll therefore reach ScriptedInput's event times and its deadline.
TEST_F(MouseTest, EveryPollLetsEmulatedTimeMove) {
    Mouse mouse(range_x, range_y);
    const platform::Ticks before = platform::now();
    mouse.poll();
    EXPECT_GT(platform::now(), before);
}

// A second show leaves the flag set, and one hide clears it.
TEST_F(MouseTest, DriverCursorPairSwitchesOnlyOnChange) {
    Mouse mouse(range_x, range_y);
    mouse.hide_driver_cursor();
    EXPECT_FALSE(mouse.driver_cursor_shown);
    mouse.show_driver_cursor();
    mouse.show_driver_cursor();
    EXPECT_TRUE(mouse.driver_cursor_shown);
    mouse.hide_driver_cursor();
    EXPECT_FALSE(mouse.driver_cursor_shown);
}

// Registered as an exit handler so that the mode at exit is printed after the message, where the
// regex can match it.
void report_mode_at_exit() {
    std::fprintf(stderr, "[mode %02X]", platform::bios_current_mode());
}

// The child starts in the linear 256-colour mode with no driver. Constructing the Mouse must print
// the framed message, leave the BIOS mode reading 03 when the exit handler runs, and exit with
// 255.
TEST(MouseDeathTest, NoDriverEndsInTextModeWithStatus255) {
    EXPECT_EXIT(
        {
            platform::reset_vga();
            platform::mouse_reset();
            platform::mouse_set_installed(false);
            platform::bios_set_mode(platform::mode_linear256);
            platform::at_program_exit(report_mode_at_exit);
            Mouse mouse(range_x, range_y);
        },
        ::testing::ExitedWithCode(255),
        "^\n\nYou need a >MOUSE< to run this !!!\n\n\\[mode 03\\]$");
}

} // namespace
