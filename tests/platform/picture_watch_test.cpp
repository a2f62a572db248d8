#include "platform/picture_watch.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/vga.h"

using namespace platform;

namespace {

struct PictureWatchTest : ::testing::Test {
    void SetUp() override {
        reset_clock();
        reset_vga();
        bios_set_mode(mode_linear256);
    }
};

TEST_F(PictureWatchTest, SeesEachKindOfChangeOnceAndNothingElse) {
    PictureWatch watch;
    EXPECT_TRUE(watch.changed()); // the first look always shows
    EXPECT_FALSE(watch.changed());

    // A store straight into mode 13h memory, past every counter.
    display_memory()[320 * 100 + 7] = 42;
    EXPECT_TRUE(watch.changed());
    EXPECT_FALSE(watch.changed());

    // The same byte stored again changes nothing on the screen.
    display_memory()[320 * 100 + 7] = 42;
    EXPECT_FALSE(watch.changed());

    // A DAC write.
    port_out(vga_port::dac_write_index, 5);
    port_out(vga_port::dac_data, 63);
    port_out(vga_port::dac_data, 0);
    port_out(vga_port::dac_data, 0);
    EXPECT_TRUE(watch.changed());
    EXPECT_FALSE(watch.changed());

    // A mode set, then planar writes in mode 12h.
    bios_set_mode(mode_planar16);
    EXPECT_TRUE(watch.changed());
    display_write(10, 0xFF);
    EXPECT_TRUE(watch.changed());
    EXPECT_FALSE(watch.changed());
}

TEST_F(PictureWatchTest, ForceShowsTheNextLookOnly) {
    PictureWatch watch;
    watch.changed();
    watch.force();
    EXPECT_TRUE(watch.changed());
    EXPECT_FALSE(watch.changed());
}

} // namespace
