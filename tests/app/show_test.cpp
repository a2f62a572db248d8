// The whole show in this process, on the fixture show, with the built-in
// tour as its input: what the headless host does, without the host.
#include "app/show.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <unistd.h>

#include "app/button_sprites.h"
#include "app/tour.h"
#include "gfx/sprite_set.h"
#include "machine.h"
#include "platform/machine/process.h"
#include "res/memory_stream.h"
#include "tests/support/fixture_show.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs with the fixture show in a scratch folder as the current directory.
class InFolder {
  public:
    // Keeps the old current directory before switching, so the destructor can put it back;
    // show_main then finds quorvane.res and module.qvr in the scratch folder as relative names.
    explicit InFolder(const fixture::Options& options = {}) {
        old = std::filesystem::current_path();
        folder.write("quorvane.res", fixture::archive(options));
        folder.write("module.qvr", s3m::write_s3m(fixture::song()));
        std::filesystem::current_path(folder.path());
    }
    ~InFolder() { std::filesystem::current_path(old); }
    qvtest::TempDir folder;
    std::filesystem::path old;
};

// show_main takes a mutable argv, so the name lives in a writable array; with argc 1, argv holds
// just the program name and the closing null.
char program[] = "quorvane";
char* no_arguments[] = {program, nullptr};

TEST(ButtonSprites, EverySpriteUpToTheCursorIsNeeded) {
    // Only count 11 (sprites 0 to 10, the cursor being 10) passes; for any smaller count the first
    // missing sprite is number count, so count 3 must name "sprite 3 ".
    for (int count = 0; count <= 11; ++count) {
        const std::vector<std::uint8_t> bytes = fixture::sprites(count);
        IMEMFILE stream(bytes.data(), std::uint32_t(bytes.size()));
        SpriteSet set;
        set.load(&stream);
        char why[160] = "";
        const bool ok = check_button_sprites(set, why, sizeof why);
        EXPECT_EQ(ok, count == 11) << count;
        if (!ok) {
            EXPECT_NE(std::string(why).find("sprite " + std::to_string(count) + " "),
                      std::string::npos)
                << why;
        }
        // Each pass loads a fresh set, so its sprites are released before the next count.
        set.destroy_sprites();
    }
}

TEST(ButtonSprites, ACursorAsWideAsTheScreenIsRefused) {
    std::vector<Bitmap> images;
    std::vector<const Bitmap*> list;
    for (int i = 0; i < 10; ++i)
        images.push_back(fixture::solid(4, 4, 1));
    // Sprite 10 is the cursor; a width of 320 is not smaller than the 320 screen width, so it is
    // refused even though its height of 4 fits.
    images.push_back(fixture::solid(320, 4, 1));
    for (const Bitmap& b : images)
        list.push_back(&b);
    const std::vector<std::uint8_t> bytes = sprite_set_bytes(list);
    IMEMFILE stream(bytes.data(), std::uint32_t(bytes.size()));
    SpriteSet set;
    set.load(&stream);
    char why[160] = "";
    EXPECT_FALSE(check_button_sprites(set, why, sizeof why));
    EXPECT_STREQ(why, "sprite 10 (mouse cursor) is 320x4; it must be smaller than 320x200");
    set.destroy_sprites();
}

TEST(ShowDeathTest, MissingCursorSpriteEndsTheShowBeforeAnyModeSwitch) {
    // Ten sprites leave out sprite 10, the cursor; the machine is built inside EXPECT_EXIT so the
    // clock host is set in the child that runs the show.
    InFolder show(fixture::Options{10, fixture::logo(4, 8), ""});
    EXPECT_EXIT(
        {
            RecordingMachine machine;
            show_main(1, no_arguments);
        },
        ::testing::ExitedWithCode(1),
        "^buttons\\.spc: sprite 10 \\(mouse cursor\\) is missing; sprites 0 to 10 are needed\n$");
}

TEST(Show, TheTourVisitsEveryPageOfEveryTextAndEndsTheShow) {
    InFolder show;
    Tour tour;
    // keep_pixels is on so each frame's pixels can be decoded into its text and page.
    RecordingMachine machine(&tour, true);
    ::testing::internal::CaptureStdout();
    const int status = show_main(1, no_arguments);
    const std::string out = ::testing::internal::GetCapturedStdout();
    // Runs the process's exit work before the checks, so the mode check sees the state after it.
    platform::run_exit_work();

    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "\n\n\nPut '-s' as a parameter for a manual sound-configuration.\n"
                   "Quorvane Skelwyn Tour '97 continues ...\n\n\n\n");
    EXPECT_TRUE(tour.finished());
    EXPECT_EQ(tour.entries_opened(), 6);
    EXPECT_EQ(platform::bios_current_mode(), platform::mode_text);

    // The pages in the order they were shown, each run of frames once.
    std::vector<std::pair<int, int>> seen;
    for (const RecordedFrame& f : machine.frames) {
        int text = -1, page = -1;
        // Only frames in the 256-colour mode with pixels can carry a page; text-mode frames are
        // skipped.
        if (f.mode != platform::mode_linear256 || f.pixels.empty()) continue;
        if (!fixture::decode_page(f.pixels.data(), text, page)) continue;
        // A run of frames showing one page counts once; the same page shown again later counts
        // again.
        if (seen.empty() || seen.back() != std::make_pair(text, page))
            seen.emplace_back(text, page);
    }
    EXPECT_EQ(seen, fixture::tour_pages());
}

} // namespace
