/*
 * Tests PushButton's enabled and hovered states against what it paints at its place, and how
 * buttons and menu entries behave under RegionList dispatch. The fixture builds a button with the
 * down-arrow sprites: hover is sprite 9 (colour 153) and normal is sprite 8 (colour 152). It also
 * gives it a background of colour 40, drawn at (280, 106). Before each step a colour-7 sentinel is
 * painted there, so a single pixel read afterwards tells which image, if any, was drawn. The
 * action is a free function that counts its calls.
 */
#include "ui/push_button.h"

#include <gtest/gtest.h>

#include "show_fixture.h"
#include "ui/menu_entry.h"
#include "ui/region_list.h"

namespace {

// "nothing" means the sentinel survived, so no image was drawn.
enum class Drawn { nothing, hover, normal, background };

const char* name(Drawn d) {
    switch (d) {
    case Drawn::nothing:
        return "nothing";
    case Drawn::hover:
        return "hover";
    case Drawn::normal:
        return "normal";
    case Drawn::background:
        return "background";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

// Global because the action is a plain function pointer with no context argument.
int actions_run = 0;
void count_action(PushButton&) {
    ++actions_run;
}

struct PushButtonTest : ShowFixture {
    PushButtonTest() {
        // The images are told apart by colour; the cursor stays far away.
        background = solid(24, 18, 40);
        // Only the y band 100..199 is given; the button's region spans the whole surface width.
        button = std::make_unique<PushButton>(100, 199, &sprite(9), &sprite(8), background.get(),
                                              280, 106, screen.get(), count_action, &list);
        actions_run = 0;
    }
    // What covers the button's place, after it was painted with a sentinel.
    Drawn what_is_drawn() {
        // The top-left pixel of the button's image, at 106 * 320 + 280.
        const std::uint8_t v = platform::display_memory()[106 * screen_w + 280];
        if (v == 153) return Drawn::hover;
        if (v == 152) return Drawn::normal;
        if (v == 40) return Drawn::background;
        return Drawn::nothing;
    }
    std::unique_ptr<Bitmap> background;
    // Declared before the button, so the list exists when the button takes it as owner and is
    // destroyed after it.
    RegionList list{mouse.get()};
    std::unique_ptr<PushButton> button;
};

TEST_F(PushButtonTest, BandSpansTheSurfaceWidthAndNothingIsDrawnAtFirst) {
    EXPECT_EQ(button->x0, 0);
    EXPECT_EQ(button->x1, screen_w);
    EXPECT_EQ(button->y0, 100);
    EXPECT_EQ(button->y1, 199);
    // A new button starts disabled and unhovered and paints nothing.
    EXPECT_FALSE(button->enabled);
    EXPECT_FALSE(button->hovered);
    EXPECT_EQ(what_is_drawn(), Drawn::nothing);
    EXPECT_EQ(button->owner(), &list);
}

TEST_F(PushButtonTest, EveryTransition) {
    enum Op { enter, leave, click, enable, disable };
    const char* op_names[] = {"enter", "leave", "click", "enable", "disable"};
    struct Case {
        bool enabled, hovered;
        Op op;
        bool now_enabled, now_hovered;
        Drawn drawn;
        int actions;
    };
    // Read from the rows: enter hovers and draws the hover image only when enabled, and leave
    // draws the normal image only when the button was hovered. Click runs the action only when
    // enabled and draws nothing. Enable draws the normal image unless the button is already
    // hovered. Disable clears both flags and draws the background only when the button was
    // hovered.
    const Case cases[] = {
        {false, false, enter, false, false, Drawn::nothing, 0},
        {true, false, enter, true, true, Drawn::hover, 0},
        {false, false, leave, false, false, Drawn::nothing, 0},
        {true, true, leave, true, false, Drawn::normal, 0},
        {false, false, click, false, false, Drawn::nothing, 0},
        {true, false, click, true, false, Drawn::nothing, 1},
        {true, true, click, true, true, Drawn::nothing, 1},
        {true, true, enable, true, true, Drawn::nothing, 0},
        {false, false, enable, true, false, Drawn::normal, 0},
        {true, false, enable, true, false, Drawn::normal, 0}, // drawn again
        {true, true, disable, false, false, Drawn::background, 0},
        {true, false, disable, false, false, Drawn::nothing, 0},
        {false, false, disable, false, false, Drawn::nothing, 0},
    };
    for (const Case& c : cases) {
        button->enabled = c.enabled;
        button->hovered = c.hovered;
        actions_run = 0;
        // A fresh sentinel for each row, so a repaint left by an earlier row cannot pass for this
        // one.
        auto sentinel = solid(24, 18, 7);
        sentinel->draw_on(*screen, 280, 106);
        switch (c.op) {
        case enter:
            button->enter();
            break;
        case leave:
            button->leave();
            break;
        case click:
            button->click();
            break;
        case enable:
            button->enable();
            break;
        case disable:
            button->disable();
            break;
        }
        const std::string what = std::string(op_names[c.op]) +
                                 " from enabled=" + std::to_string(c.enabled) +
                                 " hovered=" + std::to_string(c.hovered);
        EXPECT_EQ(button->enabled, c.now_enabled) << what;
        EXPECT_EQ(button->hovered, c.now_hovered) << what;
        EXPECT_STREQ(name(what_is_drawn()), name(c.drawn)) << what;
        EXPECT_EQ(actions_run, c.actions) << what;
    }
}

TEST_F(PushButtonTest, DisabledButtonBecomesCurrentButDrawsNothing) {
    list.push(button.get());
    // The point (10, 150) lies in the full-width band even though it is far from the image. With
    // buttons going from 0 to 1 this poll is a press, yet the disabled button only becomes
    // current.
    platform::mouse_host_move(10, 150);
    platform::mouse_host_buttons(1);
    mouse->poll();
    list.dispatch();
    EXPECT_EQ(list.current, button.get());
    EXPECT_FALSE(button->hovered);
    EXPECT_EQ(actions_run, 0);
    EXPECT_EQ(what_is_drawn(), Drawn::nothing);
}

TEST_F(PushButtonTest, MenuEntryShowsItsHighlightWhileCurrent) {
    menu_picture->draw_on(*screen, 0, 0);
    auto bg0 = std::make_unique<Bitmap>(40, 10);
    auto bg1 = std::make_unique<Bitmap>(40, 10);
    // The backgrounds are grabbed from the menu picture at the highlight positions before any
    // highlight is drawn, so leaving an entry can restore that spot.
    bg0->grab_from(*screen, 113, 54);
    bg1->grab_from(*screen, 94, 80);
    const Pixels picture = display();
    RegionList menu(mouse.get());
    MenuEntry first(0, 77, "general.txt", &sprite(0), bg0.get(), 113, 54, screen.get(), &menu);
    MenuEntry second(77, 104, "competit.txt", &sprite(1), bg1.get(), 94, 80, screen.get(), &menu);
    EXPECT_EQ(first.x1, screen_w);
    menu.push(&first);
    menu.push(&second);

    // Row 76 is the last row of the first entry's half-open band 0..77, so only sprite 0 appears
    // on the picture.
    platform::mouse_host_move(5, 76);
    mouse->poll();
    menu.dispatch();
    Pixels want = picture;
    put(want, sprite(0), 113, 54);
    EXPECT_EQ(difference(display(), want), "");

    platform::mouse_host_move(5, 77); // row 77 belongs to the second entry
    mouse->poll();
    menu.dispatch();
    want = picture;
    put(want, sprite(1), 94, 80);
    // Comparing against the bare picture plus sprite 1 also shows that the first entry's highlight
    // was covered again by its background.
    EXPECT_EQ(difference(display(), want), "");
    EXPECT_EQ(menu.current, &second);
}

} // namespace
