/*
 * Drives the emulated machine through a HeadlessHost installed as the clock host and checks what
 * comes out in show time. The tests check that mode-13h frames reach registered frame sinks once
 * per retrace end, that text-mode frames reach none, that scripted mouse and key events arrive at
 * their exact tick, and that a time limit exits with status 3. Each fixture test resets the clock,
 * VGA, mouse and keyboard before it runs. A parametrised suite checks that catch_up drops only
 * whole frames, and only when far behind.
 */
#include "platform/hosts/headless_host.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/machine/keyboard.h"
#include "platform/machine/mouse_driver.h"
#include "platform/machine/vga.h"
#include "platform/services/script.h"
#include "platform/sinks/frame_sink.h"

using namespace platform;

namespace {

// Only the fields the checks compare, copied out of the Frame during the sink call.
struct Seen {
    std::int64_t number;
    Ticks time;
    int width;
    std::uint8_t first_pixel;
};

// Records each frame handed to it, in order, so numbering, timing, width and content can be
// checked after the sink is removed.
struct RecordingSink : FrameSink {
    std::vector<Seen> frames;
    void frame(const Frame& f) override {
        frames.push_back({f.number, f.time, f.width, f.pixels[0]});
    }
};

struct HeadlessHostTest : ::testing::Test {
    void SetUp() override {
        reset_clock();
        reset_vga();
        mouse_reset();
        keyboard_reset();
    }
    // Detaching the host matters because each test's host lives on its stack, so the clock must
    // not keep a pointer to it past the test.
    void TearDown() override {
        set_clock_host(nullptr);
        reset_clock();
        mouse_reset();
        keyboard_reset();
    }
};

// Waits for one whole retrace: first until the status bit shows retrace, then until it clears,
// idling so show time moves on. One call thus passes one retrace end, which is where frames are
// handed out.
void wait_retrace_end() {
    while (!(port_in(vga_port::input_status_1) & input_status_retrace))
        idle();
    while (port_in(vga_port::input_status_1) & input_status_retrace)
        idle();
}

TEST_F(HeadlessHostTest, EveryGraphicsFrameReachesTheSinksAtItsRetraceEnd) {
    HeadlessHost host(nullptr, never, "test");
    set_clock_host(&host);
    RecordingSink sink;
    add_frame_sink(&sink);
    bios_set_mode(mode_linear256);
    // Each frame gets a distinct first pixel (i truncated to a byte), so the check shows which
    // frame's memory each sink saw.
    for (int i = 0; i < 700; ++i) {
        display_memory()[0] = std::uint8_t(i);
        wait_retrace_end();
    }
    remove_frame_sink(&sink);
    ASSERT_EQ(sink.frames.size(), 700u);
    const Ticks frame = 449 * 800;
    for (std::size_t i = 0; i < sink.frames.size(); ++i) {
        EXPECT_EQ(sink.frames[i].number, std::int64_t(i) + 1);
        EXPECT_EQ(sink.frames[i].time, Ticks(i) * frame + 415 * 800);
        EXPECT_EQ(sink.frames[i].first_pixel, std::uint8_t(i));
        EXPECT_EQ(sink.frames[i].width, 320);
    }
    // 700 frames of 70.086 Hz: 9.988 s.
    EXPECT_NEAR(ticks_to_seconds(700 * frame), 9.988, 0.0005);
    // Time stops at the last retrace end: 699 * 359200 + 332000 = 251412800.
    EXPECT_EQ(now(), 699 * frame + 415 * 800);
}

TEST_F(HeadlessHostTest, TextModeFramesReachNoSink) {
    HeadlessHost host(nullptr, never, "test");
    set_clock_host(&host);
    RecordingSink sink;
    add_frame_sink(&sink);
    for (int i = 0; i < 5; ++i)
        wait_retrace_end();
    remove_frame_sink(&sink);
    // Retrace ends are still counted in text mode, five here, though none reaches a sink.
    EXPECT_EQ(frames_ended(), 5);
    EXPECT_TRUE(sink.frames.empty());
}

TEST_F(HeadlessHostTest, ScriptedInputArrivesExactlyAtItsTime) {
    std::vector<ScriptEvent> events;
    std::string error;
    // Times are in ms. The right click presses at 1000 ms, and its release is expected 40 ms
    // later.
    ASSERT_TRUE(parse_script("0 move 3 4\n1000 click right\n1500 key 32\n", events, error));
    ScriptSource script(std::move(events));
    HeadlessHost host(&script, never, "test");
    host.start();
    set_clock_host(&host);
    bios_set_mode(mode_linear256);
    // Function 0 resets the driver and answers AX = 0xFFFF when one is installed, as the INT 33h
    // convention has it.
    MouseRegs r{0x00, 0, 0, 0};
    mouse_int33(r);
    ASSERT_EQ(r.ax, 0xFFFF);
    EXPECT_TRUE(bios_key_waiting() == false);

    Ticks pressed_at = -1, released_at = -1;
    // Polls position and buttons until the right button (bit 1) has gone down and then up. The
    // pointer stays at 3,4 from the move at 0 ms.
    while (released_at < 0) {
        MouseRegs q{0x03, 0, 0, 0};
        mouse_int33(q);
        EXPECT_EQ(q.cx, 3);
        EXPECT_EQ(q.dx, 4);
        if ((q.bx & 2) && pressed_at < 0) pressed_at = now();
        if (!(q.bx & 2) && pressed_at >= 0) released_at = now();
    }
    EXPECT_EQ(pressed_at, ms_to_ticks(1000));
    EXPECT_EQ(released_at, ms_to_ticks(1040));
    // A key is still to come, so reading one waits for it.
    EXPECT_EQ(bios_read_key(), 32);
    EXPECT_EQ(now(), ms_to_ticks(1500));
    // None can come any more: reading returns at once.
    EXPECT_EQ(bios_read_key(), 0);
}

// The block runs in a child process so its exit status and its one line on standard error can be
// checked. The 2500 ms limit is reported as 2.500 s.
TEST(HeadlessHostDeathTest, ReachingTheTimeLimitEndsWithStatus3) {
    EXPECT_EXIT(
        {
            reset_clock();
            reset_vga();
            HeadlessHost host(nullptr, ms_to_ticks(2500), "quorvane");
            set_clock_host(&host);
            for (;;)
                idle();
        },
        ::testing::ExitedWithCode(3),
        "^quorvane: stopped after 2\\.500 s of show time \\(--max-time\\)\n$");
}

} // namespace

// A host that follows a real clock races to catch up while it is up to three
// frames behind, and drops whole frames beyond that, landing at the same
// phase of the frame.
struct CatchUpCase {
    double frames_behind;
    Ticks frames_dropped;
};

class CatchUpTest : public ::testing::TestWithParam<CatchUpCase> {};

// Starts 1000 frames plus 123 ticks in, so a result that drops frames must keep the same 123-tick
// phase. Lags of 1.5 and 3.0 frames drop none; 3.5 drops 3 and 10.25 drops 10, the whole frames of
// the lag.
TEST_P(CatchUpTest, DropsOnlyWholeFramesAndOnlyFarBehind) {
    reset_clock();
    reset_vga();
    bios_set_mode(mode_linear256);
    const Ticks frame = retrace_timing().frame;
    const Ticks to = 1000 * frame + 123;
    const Ticks behind = Ticks(GetParam().frames_behind * double(frame));
    EXPECT_EQ(catch_up(to, behind), to + GetParam().frames_dropped * frame);
}

INSTANTIATE_TEST_SUITE_P(Behind, CatchUpTest,
                         ::testing::Values(CatchUpCase{0.0, 0}, CatchUpCase{1.5, 0},
                                           CatchUpCase{3.0, 0}, CatchUpCase{3.5, 3},
                                           CatchUpCase{10.25, 10}));
