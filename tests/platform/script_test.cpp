/*
 * Tests the input script. parse_script turns lines of "<ms> <event> <arguments>" into time-ordered
 * ScriptEvents, each tagged with its source line. On a bad line it returns false, sets a
 * "script:<line>: ..." message and leaves the vector empty. load_script does the same for a file.
 * A ScriptSource then takes the parsed events by move and replays them into the emulated mouse and
 * keyboard: deliver(now) applies everything due by that tick, and next_event(now) gives the tick
 * at which to call it again.
 */
#include "platform/services/script.h"

#include <gtest/gtest.h>

#include "platform/machine/clock.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/mouse_driver.h"
#include "tests/support/temp_dir.h"

using namespace platform;

namespace {

// Renders each event as "ms kind a [b] @line;" so a whole parse compares as one string. The kinds
// table is indexed by e.kind, so its order must match ScriptEvent's kind values.
std::string describe(const std::vector<ScriptEvent>& events) {
    std::string out;
    static const char* const kinds[] = {"move", "press", "release", "key"};
    // Appended piece by piece: GCC 12 at -O3 takes chains of std::string
    // temporaries joined with + for overlapping copies (-Wrestrict).
    for (const ScriptEvent& e : events) {
        out += std::to_string(e.ms);
        out += ' ';
        out += kinds[e.kind];
        out += ' ';
        out += std::to_string(e.a);
        // Only a move carries a second value (y); press, release and key print a alone.
        if (e.kind == ScriptEvent::move) {
            out += ' ';
            out += std::to_string(e.b);
        }
        out += " @";
        out += std::to_string(e.line);
        out += ';';
    }
    return out;
}

struct GoodCase {
    const char* text;
    const char* events;
};

class ScriptGoodTest : public ::testing::TestWithParam<GoodCase> {};

// Besides giving the expected events, a successful parse leaves the error string empty.
TEST_P(ScriptGoodTest, ParsesToEvents) {
    std::vector<ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(parse_script(GetParam().text, events, error)) << error;
    EXPECT_EQ(describe(events), GetParam().events);
    EXPECT_TRUE(error.empty());
}

// The cases show these rules: blank and comment-only lines give no events; leading zeros are
// dropped; a trailing "\r" is accepted; left is button 1 and right is button 2; "#" ends a line
// even without a space before it; a click becomes a press at its time and a release 40 ms later,
// both tagged with the click's line.
INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptGoodTest,
    ::testing::Values(GoodCase{"", ""}, GoodCase{"\n\n   \n\t\n", ""},
                      GoodCase{"# only a comment\n  # and another", ""},
                      GoodCase{"0 move 0 0", "0 move 0 0 @1;"},
                      GoodCase{"  12\tmove   319 199  # corner\n", "12 move 319 199 @1;"},
                      GoodCase{"5 move 32767 7\r\n", "5 move 32767 7 @1;"},
                      GoodCase{"10 press left\n10 release right", "10 press 1 @1;10 release 2 @2;"},
                      GoodCase{"100 click right", "100 press 2 @1;140 release 2 @1;"},
                      // A click's release lands after later lines' events, in time order;
                      // at equal times the earlier line comes first.
                      GoodCase{"100 click left\n120 move 1 2\n140 press left\n",
                               "100 press 1 @1;120 move 1 2 @2;140 release 1 @1;140 press 1 @3;"},
                      GoodCase{"7 key 13\n7 key 0\n8 key 255",
                               "7 key 13 @1;7 key 0 @2;8 key 255 @3;"},
                      GoodCase{"0007 move 010 01", "7 move 10 1 @1;"},
                      GoodCase{"2147483647 key 1", "2147483647 key 1 @1;"},
                      GoodCase{"1 move 2 3#comment right after", "1 move 2 3 @1;"}));

struct BadCase {
    std::string text;
    const char* error;
};

class ScriptBadTest : public ::testing::TestWithParam<BadCase> {};

// A failure leaves the vector empty even when earlier lines were good, as in "10 key 1\n9 key 2".
TEST_P(ScriptBadTest, NamesTheLineAndTheFault) {
    std::vector<ScriptEvent> events;
    std::string error;
    EXPECT_FALSE(parse_script(GetParam().text, events, error));
    EXPECT_EQ(error, GetParam().error);
    EXPECT_TRUE(events.empty());
}

// A time must be a whole number from 0 to 2147483647, and times may repeat but never go back.
// Event names are case-sensitive. In the quoted word, unprintable bytes are shown as question
// marks, and a long word is cut to its first 24 characters followed by "...".
INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptBadTest,
    ::testing::Values(
        BadCase{"move 1 2", "script:1: expected a time in milliseconds (0 to 2147483647) first, "
                            "found 'move'"},
        BadCase{"# ok\n\n-5 move 1 2",
                "script:3: expected a time in milliseconds (0 to 2147483647) first, found '-5'"},
        BadCase{"2147483648 key 1", "script:1: expected a time in milliseconds (0 to "
                                    "2147483647) first, found '2147483648'"},
        BadCase{"1.5 key 1",
                "script:1: expected a time in milliseconds (0 to 2147483647) first, found '1.5'"},
        BadCase{"10 key 1\n9 key 2", "script:2: time 9 comes before the previous event's 10"},
        BadCase{"10 # nothing", "script:1: no event after the time"},
        BadCase{"1 jump 2", "script:1: unknown event 'jump' (move, press, release, click or key)"},
        BadCase{"1 MOVE 1 2",
                "script:1: unknown event 'MOVE' (move, press, release, click or key)"},
        BadCase{"1 move 5", "script:1: incomplete event, expected '<ms> move <x> <y>'"},
        BadCase{"1 move 5 6 7", "script:1: unexpected '7' after the event"},
        BadCase{"1 move -1 6", "script:1: x must be a whole number from 0 to 32767, found '-1'"},
        BadCase{"1 move 1 32768",
                "script:1: y must be a whole number from 0 to 32767, found '32768'"},
        BadCase{"1 press", "script:1: incomplete event, expected '<ms> press left|right'"},
        BadCase{"1 release middle", "script:1: release needs left or right, found 'middle'"},
        BadCase{"1 click left twice", "script:1: unexpected 'twice' after the event"},
        BadCase{"1 key 256", "script:1: key code must be a whole number from 0 to 255, found "
                             "'256'"},
        BadCase{"1 key A", "script:1: key code must be a whole number from 0 to 255, found 'A'"},
        BadCase{std::string("1 key \x01\xff", 8),
                "script:1: key code must be a whole number from 0 to 255, found '?\?'"},
        BadCase{"1 key 123456789012345678901234567890",
                "script:1: key code must be a whole number from 0 to 255, found "
                "'123456789012345678901234...'"}));

// Only the "script: cannot open <path>: " prefix is fixed, so rfind at position 0 checks that the
// message starts with it.
TEST(ScriptFileTest, MissingFileIsRefusedWithItsName) {
    std::vector<ScriptEvent> events;
    std::string error;
    EXPECT_FALSE(load_script("/nonexistent/input.txt", events, error));
    EXPECT_EQ(error.rfind("script: cannot open /nonexistent/input.txt: ", 0), 0u) << error;
}

TEST(ScriptFileTest, FileIsParsedWithItsLineNumbers) {
    qvtest::TempDir dir;
    const std::string path = dir.write("s.txt", "0 move 1 1\n5 press up\n");
    std::vector<ScriptEvent> events;
    std::string error;
    EXPECT_FALSE(load_script(path, events, error));
    EXPECT_EQ(error, "script:2: press needs left or right, found 'up'");
}

// Walks one ScriptSource through time: an event arrives only once its tick is reached, everything
// due by a tick arrives in one deliver call, and next_event tells when to wake next.
TEST(ScriptSourceTest, DeliversEachEventWhenItsTimeComes) {
    mouse_reset();
    keyboard_reset();
    std::vector<ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(
        parse_script("0 move 5 6\n100 click left\n100 key 65\n200 move 7 8\n", events, error));
    ScriptSource source(std::move(events));
    // keys_can_arrive stays true while a key event is still pending; it turns false once the key
    // at 100 ms has been delivered.
    EXPECT_TRUE(source.keys_can_arrive());

    MouseRegs r{0x00, 0, 0, 0};
    mouse_int33(r); // an installed driver, pointer where the host put it
    source.deliver(0);
    // With the move at 0 delivered, the next pending event is the click's press at 100 ms.
    EXPECT_EQ(source.next_event(0), ms_to_ticks(100));
    auto state = [] {
        MouseRegs q{0x03, 0, 0, 0};
        mouse_int33(q);
        return std::to_string(q.bx) + " " + std::to_string(q.cx) + "," + std::to_string(q.dx);
    };
    EXPECT_EQ(state(), "0 5,6");

    // One tick short of 100 ms, neither the press nor the key has arrived.
    source.deliver(ms_to_ticks(100) - 1);
    EXPECT_EQ(state(), "0 5,6");
    EXPECT_FALSE(bios_key_waiting());

    // At 100 ms the press (button state 1) and key 65 both arrive. The click's release then
    // becomes the next event, 40 ms later.
    source.deliver(ms_to_ticks(100));
    EXPECT_EQ(state(), "1 5,6");
    EXPECT_FALSE(source.keys_can_arrive());
    ASSERT_TRUE(bios_key_waiting());
    EXPECT_EQ(bios_read_key(), 65);
    EXPECT_EQ(source.next_event(ms_to_ticks(100)), ms_to_ticks(140));

    source.deliver(ms_to_ticks(140));
    EXPECT_EQ(state(), "0 5,6");
    // Delivering late at 500 ms still applies the move due at 200 ms. With nothing left,
    // next_event returns never.
    source.deliver(ms_to_ticks(500));
    EXPECT_EQ(state(), "0 7,8");
    EXPECT_EQ(source.next_event(ms_to_ticks(500)), never);
    // Resetting again keeps this test's mouse and keyboard state from reaching later tests.
    mouse_reset();
    keyboard_reset();
}

} // namespace
