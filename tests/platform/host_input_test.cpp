// What every interactive host does with a person's input and its picture
// (platform/services/host_input.h, frame_picture.h): a click holds the rest
// of the turn's input, the pointer lands on the mode's pixel through the
// 4:3 picture and again after a mode change, keys reach the key buffer; the
// picture is made, in the host's layout, only when it changed.
#include "platform/services/host_input.h"

#include <gtest/gtest.h>

#include "platform/machine/clock.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/mouse_driver.h"
#include "platform/machine/vga.h"
#include "platform/services/frame_picture.h"
#include "platform/services/key_table.h"

using namespace platform;

namespace {

struct HostInputTest : ::testing::Test {
    void SetUp() override {
        reset_clock();
        reset_vga();
        bios_set_mode(mode_linear256);
        mouse_set_installed(true);
        mouse_reset();
        keyboard_reset();
        MouseRegs reset;
        mouse_int33(reset); // function 0: the driver's ranges for the mode
    }
    static MouseRegs mouse() {
        MouseRegs r;
        r.ax = mouse_function::position_and_buttons;
        mouse_int33(r);
        return r;
    }
    HostInput input;
};

TEST_F(HostInputTest, AButtonChangeHoldsTheRestOfTheTurn) {
    EXPECT_FALSE(input.held());
    input.key('a');
    EXPECT_FALSE(input.held()); // keys and moves flow on
    input.button(mouse_left, true);
    EXPECT_TRUE(input.held());
    EXPECT_EQ(mouse().bx, mouse_left);
    input.next_turn();
    EXPECT_FALSE(input.held());
    input.button(mouse_right, true);
    EXPECT_EQ(mouse().bx, mouse_left | mouse_right);
    input.next_turn();
    input.button(mouse_left, false);
    EXPECT_TRUE(input.held());
    EXPECT_EQ(mouse().bx, mouse_right);
    // All at once, as a page sends them; other bits are no buttons.
    input.next_turn();
    input.buttons(0xFF);
    EXPECT_TRUE(input.held());
    EXPECT_EQ(mouse().bx, mouse_left | mouse_right);
}

TEST_F(HostInputTest, ThePointerLandsOnTheModesPixelThroughTheFourByThreePicture) {
    // An area of 800 x 480: the picture is 640 x 480 from x = 80.
    struct Case {
        int x, y;
        std::uint16_t px, py;
        bool over;
    } cases[] = {
        {80, 0, 0, 0, true},         {79, 0, 0, 0, false},       {719, 479, 319, 199, true},
        {720, 479, 319, 199, false}, {400, 240, 160, 100, true}, {0, 479, 0, 199, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(input.pointer(c.x, c.y, 800, 480), c.over) << c.x << "," << c.y;
        const MouseRegs m = mouse();
        EXPECT_EQ(m.cx, c.px) << c.x << "," << c.y;
        EXPECT_EQ(m.dx, c.py) << c.x << "," << c.y;
    }
    // In mode 12h the same place is another pixel: mapped again on remap().
    input.pointer(400, 240, 800, 480);
    bios_set_mode(mode_planar16);
    for (const std::uint16_t function :
         {mouse_function::horizontal_range, mouse_function::vertical_range}) {
        MouseRegs range;
        range.ax = function;
        range.dx = function == mouse_function::horizontal_range ? 639 : 479;
        mouse_int33(range); // as the show sets them for the mode
    }
    input.remap();
    const MouseRegs m = mouse();
    EXPECT_EQ(m.cx, 320);
    EXPECT_EQ(m.dx, 240);
    // No area yet (a page not laid out): nothing is over the picture.
    EXPECT_FALSE(input.pointer(5, 5, 0, 0));
}

TEST_F(HostInputTest, KeysReachTheKeyBufferInOrder) {
    input.key(13);
    input.key('x');
    ASSERT_TRUE(bios_key_waiting());
    EXPECT_EQ(bios_read_key() & 0xFF, 13);
    EXPECT_EQ(bios_read_key() & 0xFF, 'x');
    EXPECT_FALSE(bios_key_waiting());
}

// The window's named keys by SDL's names; printable characters come as
// text, not by name.
TEST(KeyTable, TheWindowsNamedKeysAndNoOthers) {
    struct Case {
        const char* name;
        std::uint16_t code;
    } cases[] = {{"Return", 13}, {"Keypad Enter", 13}, {"Escape", 27}, {"Backspace", 8},
                 {"Tab", 9},     {"F12", 0},           {"A", 0},       {"Delete", 0},
                 {"", 0},        {"Enter", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(window_key_code(c.name), c.code) << c.name;
}

TEST_F(HostInputTest, ThePictureIsMadeOnlyWhenItChangedInTheHostsLayout) {
    port_out(vga_port::dac_write_index, 5);
    for (std::uint8_t level : {63, 0, 0})
        port_out(vga_port::dac_data, level);
    display_memory()[1] = 5;
    struct Case {
        PixelLayout layout;
        std::uint32_t red;
    } cases[] = {{PixelLayout::argb32, 0xFFFF0000u}, {PixelLayout::rgba_bytes, 0xFF0000FFu}};
    for (const Case& c : cases) {
        FramePicture picture(c.layout);
        EXPECT_TRUE(picture.update()); // the first look always shows
        ASSERT_EQ(picture.width(), 320);
        ASSERT_EQ(picture.height(), 200);
        EXPECT_EQ(picture.pixels()[1], c.red);
        EXPECT_EQ(picture.pixels()[0], 0xFF000000u);
        EXPECT_FALSE(picture.update());
        display_memory()[0] = 5;
        EXPECT_TRUE(picture.update());
        EXPECT_EQ(picture.pixels()[0], c.red);
        picture.force();
        EXPECT_TRUE(picture.update());
        display_memory()[0] = 0;
    }
    // Text mode: nothing graphical to show.
    bios_set_mode(mode_text);
    FramePicture text(PixelLayout::argb32);
    EXPECT_TRUE(text.update());
    EXPECT_EQ(text.width(), 0);
    EXPECT_EQ(text.height(), 0);
}

} // namespace
