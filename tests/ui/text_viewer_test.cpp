#include "ui/text_viewer.h"

#include <gtest/gtest.h>

#include "res/line_reader.h"
#include "res/text_document.h"
#include "show_fixture.h"
#include "ui/menu_entry.h"
#include "ui/push_button.h"
#include "ui/region_list.h"

namespace {

using namespace viewer_layout;

std::unique_ptr<TextDocument> document_of(int lines) {
    const std::string text = text_of_lines(lines);
    return std::make_unique<TextDocument>(
        new LineReader(new IMEMFILE(text.data(), std::uint32_t(text.size()))));
}

enum class Arrow { none, normal, hover };

// The text of `lines` lines is entry tN.  Appended, not "t" + std::string:
// GCC 12 at -O3 takes that for an overlapping copy (-Wrestrict).
std::string text_name(int lines) {
    std::string name = "t";
    name += std::to_string(lines);
    return name;
}

struct TextViewerTest : ShowFixture {
    TextViewerTest() {
        for (int n : {0, 13, 14, 27})
            archive.texts[text_name(n)] = text_of_lines(n);
        menu_picture->draw_on(*screen, 0, 0);
    }

    // The viewer as it should look: page `page` of a text of `lines` lines
    // (line k drawn as a 5k x 5 block), the arrows as given.
    Pixels page_image(int page, int lines, Arrow up, Arrow down) {
        Pixels want = pixels_of(*viewer_picture);
        for (int i = 0; i < lines_per_page; ++i) {
            const int line = page * lines_per_page + i;
            if (line >= lines) break;
            put(want, *solid(5 * (line + 1), 5, ink), text_x, text_y + line_pitch * i);
        }
        if (up != Arrow::none) put(want, sprite(up == Arrow::hover ? 7 : 6), up_x, up_y);
        if (down != Arrow::none) put(want, sprite(down == Arrow::hover ? 9 : 8), down_x, down_y);
        return want;
    }

    // Checks the screen (with the cursor) and the page position at ms.
    void expect_at(std::int64_t ms, int page, int lines, Arrow up, Arrow down) {
        input.at(ms, [=, this] {
            SCOPED_TRACE("at " + std::to_string(ms) + " ms");
            EXPECT_EQ(presentation().viewer.current_page, page);
            EXPECT_EQ(difference(display(), with_cursor(page_image(page, lines, up, down))), "");
        });
    }
};

TEST(PageCount, LinesDividedByLinesPerPageRoundedUp) {
    const int cases[][2] = {{0, 0}, {1, 1}, {12, 1}, {13, 1}, {14, 2}, {26, 2}, {27, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(page_count(*document_of(c[0]), 13), c[1]) << c[0];
}

TEST_F(TextViewerTest, FirstPageCarriesThirteenLinesAndTheDownArrowWhenThereIsMore) {
    struct Case {
        int lines, last_page;
        Arrow down;
    };
    // No line at all counts as "more": the arrow image is there, inert.
    const Case cases[] = {{0, -1, Arrow::normal},
                          {13, 0, Arrow::none},
                          {14, 1, Arrow::normal},
                          {27, 2, Arrow::normal}};
    for (const Case& c : cases) {
        auto document = document_of(c.lines);
        const std::unique_ptr<Bitmap> page = build_first_page(*document);
        const ViewerState& v = presentation().viewer;
        EXPECT_EQ(v.current_page, 0) << c.lines;
        EXPECT_EQ(v.last_page, c.last_page) << c.lines;
        EXPECT_EQ(v.viewed_document, document.get());
        EXPECT_EQ(difference(pixels_of(*page), page_image(0, c.lines, Arrow::none, c.down)), "")
            << c.lines;
    }
}

// Any page's picture is the page as a turn to it leaves the screen: the up
// arrow from the second page on, the down arrow before the last; a page past
// the last is the last.
TEST_F(TextViewerTest, ABuiltPageCarriesItsLinesAndTheArrowsOfItsPlace) {
    struct Case {
        int lines, page, shown;
        Arrow up, down;
    };
    const Case cases[] = {
        {27, 0, 0, Arrow::none, Arrow::normal}, {27, 1, 1, Arrow::normal, Arrow::normal},
        {27, 2, 2, Arrow::normal, Arrow::none}, {27, 7, 2, Arrow::normal, Arrow::none},
        {14, 1, 1, Arrow::normal, Arrow::none}, {0, 3, 0, Arrow::none, Arrow::normal}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lines) + " lines, page " + std::to_string(c.page));
        auto document = document_of(c.lines);
        const std::unique_ptr<Bitmap> page = build_page(*document, c.page);
        EXPECT_EQ(presentation().viewer.current_page, c.shown);
        EXPECT_EQ(difference(pixels_of(*page), page_image(c.shown, c.lines, c.up, c.down)), "");
    }
}

// Opened at a page, the viewer shows it at once instead of dissolving in:
// the first frame after the call holds the whole page (a dissolve takes 86).  From there it turns
// and closes as ever.
TEST_F(TextViewerTest, OpenedAtAPageItShowsItAtOnceAndGoesOnFromThere) {
    Pixels first_frame;
    input.on_frame = [&](std::int64_t) {
        if (first_frame.empty()) first_frame = display();
    };
    input.move(0, 100, 50); // upper half: the up arrow
    expect_at(500, 1, 27, Arrow::hover, Arrow::normal);
    input.click(1000, 1);
    expect_at(1500, 0, 27, Arrow::none, Arrow::normal);
    input.click(2000, 2);
    open_text_entry_at("t27", 1);
    EXPECT_FALSE(input.timed_out);
    // By the first retrace's end the loop has drawn the cursor.
    EXPECT_EQ(difference(first_frame, with_cursor(page_image(1, 27, Arrow::normal, Arrow::normal))),
              "");
    EXPECT_EQ(difference(display(), pixels_of(*menu_picture)), "");
    EXPECT_EQ(presentation().viewer.up_button, nullptr);
}

TEST_F(TextViewerTest, FourteenLinesTurnForwardAndBack) {
    input.move(0, 100, 150);
    expect_at(1500, 0, 14, Arrow::none, Arrow::hover);
    input.click(2000, 1); // lower half: down
    expect_at(2500, 1, 14, Arrow::normal, Arrow::none);
    input.click(2600, 1); // the down arrow is disabled now
    expect_at(2900, 1, 14, Arrow::normal, Arrow::none);
    input.move(3000, 100, 50); // upper half: anywhere there is the up arrow
    expect_at(3500, 1, 14, Arrow::hover, Arrow::none);
    input.click(4000, 1);
    // Back on the first page: the down arrow's normal image is drawn again.
    expect_at(4500, 0, 14, Arrow::none, Arrow::normal);
    input.click(5000, 2);
    open_text_entry("t14");
    EXPECT_FALSE(input.timed_out);
    // The menu picture dissolved back in, the cursor down.
    EXPECT_EQ(difference(display(), pixels_of(*menu_picture)), "");
    EXPECT_EQ(presentation().viewer.up_button, nullptr);
}

TEST_F(TextViewerTest, TwentySevenLinesHaveThreePages) {
    input.move(0, 10, 190);
    expect_at(1500, 0, 27, Arrow::none, Arrow::hover);
    input.click(2000, 1);
    // Both enabled; the down arrow entered again after the turn.
    expect_at(2500, 1, 27, Arrow::normal, Arrow::hover);
    input.click(3000, 1);
    expect_at(3500, 2, 27, Arrow::normal, Arrow::none);
    input.move(4000, 10, 0);
    input.click(4200, 1);
    expect_at(4500, 1, 27, Arrow::hover, Arrow::normal);
    input.click(5000, 2);
    open_text_entry("t27");
    EXPECT_FALSE(input.timed_out);
    EXPECT_EQ(difference(display(), pixels_of(*menu_picture)), "");
}

TEST_F(TextViewerTest, OnePageAndEmptyTextsNeverTurn) {
    for (int lines : {13, 0}) {
        SCOPED_TRACE(lines);
        const std::int64_t t = platform::ticks_to_ms(platform::now());
        const Arrow down = lines == 0 ? Arrow::normal : Arrow::none;
        input.move(t, 100, 150);
        expect_at(t + 1500, 0, lines, Arrow::none, down);
        input.click(t + 2000, 1);
        input.move(t + 2200, 100, 50);
        input.click(t + 2400, 1);
        expect_at(t + 2900, 0, lines, Arrow::none, down);
        input.click(t + 3000, 2);
        open_text_entry(text_name(lines).c_str());
        EXPECT_FALSE(input.timed_out);
    }
}

TEST_F(TextViewerTest, ArrowBackgroundsAreMadeOnceFromTheViewerPicture) {
    input.click(1500, 2);
    open_text_entry("t14");
    const ViewerState& v = presentation().viewer;
    ASSERT_TRUE(v.up_background);
    EXPECT_FALSE(v.backgrounds_pending);
    const Bitmap* up_first = v.up_background.get();
    const Pixels up_pixels = pixels_of(*v.up_background);
    Bitmap want(sprite(6).width, sprite(6).height);
    want.blit_rect_from(*viewer_picture, up_x, up_y, want.width, want.height, 0, 0);
    EXPECT_EQ(up_pixels, pixels_of(want));
    Bitmap want_down(sprite(8).width, sprite(8).height);
    want_down.blit_rect_from(*viewer_picture, down_x, down_y, want_down.width, want_down.height, 0,
                             0);
    EXPECT_EQ(pixels_of(*v.down_background), pixels_of(want_down));

    // A changed viewer picture does not make them again.
    for (std::uint32_t i = 0; i < viewer_picture->pixel_count; ++i)
        viewer_picture->pixels[i] = 5;
    input.click(5000, 2);
    open_text_entry("t27");
    EXPECT_FALSE(input.timed_out);
    EXPECT_EQ(v.up_background.get(), up_first);
    EXPECT_EQ(pixels_of(*v.up_background), up_pixels);
    EXPECT_EQ(v.current_page, 0);
    EXPECT_EQ(archive.opened, 2);
}

TEST_F(TextViewerTest, RightClickReturnsToTheMenuWithItsHighlightAndTheMenuGoesOn) {
    // The menu as the program entry builds it, with two of its six entries.
    const Pixels bare_menu = display();
    auto bg2 = std::make_unique<Bitmap>(40, 10);
    auto bg3 = std::make_unique<Bitmap>(40, 10);
    bg2->grab_from(*screen, 84, 108);
    bg3->grab_from(*screen, 80, 132);
    RegionList menu(mouse.get());
    MenuEntry features(104, 130, "t14", &sprite(2), bg2.get(), 84, 108, screen.get(), &menu);
    MenuEntry howtoget(130, 152, "t13", &sprite(3), bg3.get(), 80, 132, screen.get(), &menu);
    menu.push(&features);
    menu.push(&howtoget);

    Pixels lit = bare_menu;
    put(lit, sprite(2), 84, 108);
    Pixels in_viewer, back_in_menu;
    input.move(0, 150, 120)
        .at(300, [&] { EXPECT_EQ(difference(display(), with_cursor(lit)), ""); })
        .click(500, 1)
        .at(2500, [&] { in_viewer = display(); })
        .buttons(3000, 2) // held while control returns to the menu
        .at(5000, [&] { back_in_menu = display(); })
        .buttons(5100, 0)
        .click(6000, 2);
    event_loop(menu);
    EXPECT_FALSE(input.timed_out);
    EXPECT_GE(platform::ticks_to_ms(platform::now()), 6000);
    EXPECT_EQ(difference(in_viewer, with_cursor(page_image(0, 14, Arrow::none, Arrow::hover))), "");
    // The highlight under the mouse is drawn again on the restored picture.
    EXPECT_EQ(difference(back_in_menu, with_cursor(lit)), "");
    EXPECT_EQ(difference(display(), lit), ""); // the menu's loop ended with the cursor down
}

} // namespace
