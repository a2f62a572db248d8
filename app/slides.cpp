/*
 * Loads full-screen pictures and palettes from the archive and shows them by palette fades. The
 * colours are first set to one colour, the picture is drawn under them, and the palette then fades
 * to the picture's own. show_slide starts from black and can add a music wait and a fade back to
 * black; show_picture starts from white.
 */
#include "app/slides.h"

#include "app/entry_stream.h"
#include "app/music.h"
#include "gfx/bitmap.h"
#include "gfx/palette.h"
#include "gfx/screen.h"
#include "show/show_content.h"
#include "ui/presentation.h"

namespace {

constexpr std::uint16_t picture_width = show_screen::width;
constexpr std::uint16_t picture_height = show_screen::height;

} // namespace

// Uses presentation().screen, which must be set before any call.
void wait_retraces(std::int32_t count) {
    Screen& screen = *presentation().screen;
    for (std::int32_t i = 0; i < count; ++i)
        screen.wait_retrace();
}

std::unique_ptr<Bitmap> load_picture(const char* name) {
    // The size is always the show screen's, whatever the entry holds. The stream goes at the end
    // of the load's statement.
    auto picture = std::make_unique<Bitmap>(picture_width, picture_height);
    load_raw(*picture, entry_stream(name).get());
    return picture;
}

std::unique_ptr<Palette> load_palette(const char* name) {
    auto palette = std::make_unique<Palette>();
    palette->load_pal(entry_stream(name).get());
    return palette;
}

void show_slide(Screen& screen, const char* picture_name, const char* palette_name,
                std::int32_t fade_in, std::int32_t position, std::int32_t row,
                std::int32_t fade_out) {
    std::unique_ptr<Bitmap> picture = load_picture(picture_name);
    std::unique_ptr<Palette> target = load_palette(palette_name);
    Palette work;
    work.set_all(Palette::black);
    work.upload_all();
    // Drawn while every colour is black: it cannot be seen yet.
    picture->draw_on(screen, 0, 0);
    work.fade(screen, *target, 0, 255, fade_in);
    // With fade_out 0 there is no music wait, and the picture stays shown in its own colours when
    // this returns.
    if (fade_out != 0) {
        wait_music(position, row);
        // work is reused as the black target, and target, now the current colours, fades down to
        // it.
        work.set_all(Palette::black);
        target->fade(screen, work, 0, 255, fade_out);
    }
}

void show_picture(Screen& screen, const Bitmap& picture, const Palette& palette,
                  std::int32_t steps) {
    Palette work;
    // White, not black as in show_slide: the menu and closing pictures fade in from white.
    work.set_all(Palette::white);
    work.upload_all();
    picture.draw_on(screen, 0, 0);
    work.fade(screen, palette, 0, 255, steps);
}
