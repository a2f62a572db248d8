#include "app/slides.h"

#include <gtest/gtest.h>

#include "gfx/bitmap.h"
#include "gfx/palette.h"
#include "gfx/screen.h"
#include "machine.h"
#include "tests/support/fixture_show.h"
#include "ui/presentation.h"

namespace {

class Slides : public ::testing::Test {
  protected:
    Slides() {
        screen = std::make_unique<Screen>(320, 200);
        Presentation& p = presentation();
        p.archive = &archive;
        p.screen = screen.get();
        archive.entries["pic.raw"] = fixture::raw_of(fixture::solid(320, 200, 7));
        archive.entries["pic.pal"] = fixture::pal_of(63, 0, 0);
    }
    ~Slides() override { presentation() = Presentation{}; }

    RecordingMachine machine{nullptr, true};
    MemoryArchive archive;
    std::unique_ptr<Screen> screen;
};

TEST_F(Slides, WaitRetracesWaitsThatManyRetracesAndNoneForZeroOrLess) {
    const struct {
        std::int32_t count;
        std::int64_t frames;
    } cases[] = {{0, 0}, {-5, 0}, {1, 1}, {70, 70}};
    for (const auto& c : cases) {
        // Start just after a retrace has ended, so each wait is a whole frame.
        screen->wait_retrace();
        const std::int64_t before = platform::frames_ended();
        wait_retraces(c.count);
        EXPECT_EQ(platform::frames_ended() - before, c.frames) << "count " << c.count;
    }
}

TEST_F(Slides, SlideWithoutFadeOutFadesInFromBlackAndStays) {
    show_slide(*screen, "pic.raw", "pic.pal", 64, 0, 0, 0);
    screen->wait_retrace(); // the frame of the last step ends
    ASSERT_FALSE(machine.frames.empty());
    // The first frame with the picture is black; red then climbs one level a
    // frame from the fade's second step (the first rises 63/64 of a level)
    // and ends at 62 on the fade's 63rd frame.
    std::vector<const RecordedFrame*> shown;
    for (const RecordedFrame& f : machine.frames)
        if (f.pixels[0] == 7) shown.push_back(&f);
    ASSERT_EQ(shown.size(), 63u); // the black frame and 62 visible steps
    EXPECT_EQ(shown.front()->dac[7 * 3], 0);
    for (std::size_t i = 1; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i]->dac[7 * 3], int(i)) << "step " << i + 1;
        EXPECT_EQ(shown[i]->number, shown[1]->number + std::int64_t(i - 1));
    }
    // The picture stays in display memory and on the screen.
    EXPECT_EQ(platform::display_memory()[320 * 199 + 319], 7);
    EXPECT_EQ(platform::dac_levels()[7 * 3], 62);
}

TEST_F(Slides, ShowPictureFadesFromWhiteAndLeavesPictureAndPaletteToTheCaller) {
    Bitmap picture = fixture::solid(320, 200, 9);
    Palette palette;
    palette.set_all(0);
    show_picture(*screen, picture, palette, 32);
    screen->wait_retrace();
    // White first, then 31 steps down to 1 (a fall of 63 over 32 steps).
    std::vector<int> levels;
    for (const RecordedFrame& f : machine.frames)
        if (f.pixels[0] == 9) levels.push_back(f.dac[9 * 3]);
    ASSERT_EQ(levels.size(), 32u);
    EXPECT_EQ(levels.front(), 63);
    EXPECT_EQ(levels.back(), 1);
    // Both still the caller's and intact.
    EXPECT_EQ(picture.pixels[0], 9);
    EXPECT_EQ(palette.entries[9].red, 0);
}

TEST_F(Slides, LoadPictureAndPaletteReadTheirEntries) {
    std::unique_ptr<Bitmap> picture = load_picture("pic.raw");
    std::unique_ptr<Palette> palette = load_palette("pic.pal");
    ASSERT_EQ(picture->width, 320);
    ASSERT_EQ(picture->height, 200);
    EXPECT_EQ(picture->pixels[12345], 7);
    EXPECT_EQ(palette->entries[200].red, 63);
    EXPECT_EQ(palette->entries[200].green, 0);
}

} // namespace
