#include "platform/services/picture_changes.h"

#include <gtest/gtest.h>

#include "platform/machine/clock.h"
#include "platform/machine/vga.h"

using namespace platform;

namespace {

struct PictureChangesTest : ::testing::Test {
    void SetUp() override {
        reset_clock();
        reset_vga();
        bios_set_mode(mode_linear256);
    }
};

TEST_F(PictureChangesTest, SeesEachKindOfChangeOnceAndNothingElse) {
    PictureChanges changes;
    EXPECT_TRUE(changes.changed()); // the first look always shows
    EXPECT_FALSE(changes.changed());

    // A store straight into mode 13h memory, past every counter.
    display_memory()[320 * 100 + 7] = 42;
    EXPECT_TRUE(changes.changed());
    EXPECT_FALSE(changes.changed());

    // The same byte stored again changes nothing on the screen.
    display_memory()[320 * 100 + 7] = 42;
    EXPECT_FALSE(changes.changed());

    // A DAC write.
    port_out(vga_port::dac_write_index, 5);
    port_out(vga_port::dac_data, 63);
    port_out(vga_port::dac_data, 0);
    port_out(vga_port::dac_data, 0);
    EXPECT_TRUE(changes.changed());
    EXPECT_FALSE(changes.changed());

    // A mode set, then planar writes in mode 12h.
    bios_set_mode(mode_planar16);
    EXPECT_TRUE(changes.changed());
    display_write(10, 0xFF);
    EXPECT_TRUE(changes.changed());
    EXPECT_FALSE(changes.changed());
}

TEST_F(PictureChangesTest, SeesAStoreAnywhereInModeThirteenMemory) {
    // The first and last bytes, and every place within a group of eight
    // (the comparison takes eight bytes at a time).
    const std::size_t last = std::size_t(linear256_width) * linear256_height - 1;
    for (std::size_t at : {std::size_t(0), std::size_t(1), std::size_t(3), std::size_t(7),
                           std::size_t(8), std::size_t(320 * 100 + 5), last - 7, last - 1, last}) {
        SCOPED_TRACE(at);
        PictureChanges changes;
        changes.changed();
        display_memory()[at] ^= 0x80;
        EXPECT_TRUE(changes.changed());
        EXPECT_FALSE(changes.changed());
    }
}

TEST_F(PictureChangesTest, ForceShowsTheNextLookOnly) {
    PictureChanges changes;
    changes.changed();
    changes.force();
    EXPECT_TRUE(changes.changed());
    EXPECT_FALSE(changes.changed());
}

} // namespace
