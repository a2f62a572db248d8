#include "app/show.h"

#include <cstdio>
#include <memory>

#include "app/button_sprites.h"
#include "app/closing_logo.h"
#include "app/entry_stream.h"
#include "app/music.h"
#include "app/slides.h"
#include "app/start_point.h"
#include "gfx/bitmap.h"
#include "gfx/font.h"
#include "gfx/palette.h"
#include "gfx/screen.h"
#include "gfx/sprite_set.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/process.h"
#include "platform/machine/vga.h"
#include "platform/services/command_line.h"
#include "platform/sound/sound_kit.h"
#include "res/resource_file.h"
#include "ui/dissolve.h"
#include "ui/menu_entry.h"
#include "ui/mouse.h"
#include "ui/presentation.h"
#include "ui/region_list.h"
#include "ui/text_viewer.h"

// Static initialisation, in this order; the run-time destroys them in the
// reverse order at process end.
SpriteSet button_sprites;
Palette menu_palette;
Palette viewer_palette;
Bitmap menu_picture(show_screen::width, show_screen::height);
Bitmap viewer_picture(show_screen::width, show_screen::height);

namespace {

using menu_layout::entry_bounds;
using menu_layout::highlight_positions;

// The set owns only its pointer array; the sprites themselves go with it at
// process end (this is destroyed just before the set), so that nothing the
// show loaded is left unreachable.
struct ButtonSpritesRelease {
    ~ButtonSpritesRelease() { button_sprites.destroy_sprites(); }
} button_sprites_release;

// The heap objects the entry makes.  Only the screen and the archive are ever
// destroyed by the show (at its end); the others live until the process ends,
// held here so that they stay reachable.
struct ShowObjects {
    std::unique_ptr<IRESFILE> archive;
    std::unique_ptr<Font> font;
    std::unique_ptr<Screen> screen;
    std::unique_ptr<Mouse> mouse;
    std::unique_ptr<Bitmap> cursor_background;
    std::unique_ptr<Bitmap> menu_backgrounds[menu_entry_count];
    std::unique_ptr<MenuEntry> menu_entries[menu_entry_count];
    std::unique_ptr<Palette> closing_black;
};

ShowObjects& objects() {
    static ShowObjects held;
    return held;
}

constexpr std::int32_t menu_fade_steps = 32;
constexpr std::int32_t closing_fade_steps = 64;
constexpr std::int32_t closing_hold_retraces = 70;
constexpr int full_volume = 64;

// A fatal exit in a graphics mode (a missing entry, a sound error) leaves the
// display in text mode, as the show's own end does.
void back_to_text_mode() {
    if (platform::bios_current_mode() != platform::mode_text)
        platform::bios_set_mode(platform::mode_text);
}

// Every load opens its entry as a new stream, which goes at the end of the
// load's statement.
void load_menu_resources(Presentation& p) {
    menu_palette.load_pal(entry_stream(entry::menu_palette).get());
    load_raw(menu_picture, entry_stream(entry::menu_picture).get());
    viewer_palette.load_pal(entry_stream(entry::viewer_palette).get());
    load_raw(viewer_picture, entry_stream(entry::viewer_picture).get());

    // A second run in one process (the tests) must not strand the first
    // run's sprites; nothing else holds them by now.
    if (button_sprites.count > 0) button_sprites.destroy_sprites();
    button_sprites.load(entry_stream(entry::button_sprites).get());
    char why[160];
    if (!check_button_sprites(button_sprites, why, sizeof why)) {
        // Before any mode switch: the terminal is still as the user left it.
        std::fprintf(stderr, "%s: %s\n", entry::button_sprites, why);
        platform::program_exit(1);
    }

    objects().font = std::make_unique<Font>(*entry_stream(entry::font));
    p.font = objects().font.get();
}

void set_up_sound(int argc, platform::SoundModule** module) {
    platform::sound_set_defaults();
    // The outcome is not examined: a cancelled set-up leaves the choice to
    // the initialisation, which detects.
    if (argc < 2)
        platform::sound_detect();
    else
        platform::sound_setup_interactive();
    platform::sound_init();
    const int code = platform::sound_load_module(module_file, module);
    if (code != 0) platform::sound_error_exit(code);
}

void set_up_graphics(Presentation& p) {
    ShowObjects& o = objects();
    o.screen = std::make_unique<Screen>(show_screen::width, show_screen::height);
    p.screen = o.screen.get();
    platform::at_program_exit(&back_to_text_mode);

    p.cursor_image = button_sprites.get(cursor_sprite);
    // The whole cursor always fits on the screen.
    o.mouse = std::make_unique<Mouse>(std::uint16_t(p.screen->width - p.cursor_image->width),
                                      std::uint16_t(p.screen->height - p.cursor_image->height));
    p.mouse = o.mouse.get();
    o.cursor_background = std::make_unique<Bitmap>(p.cursor_image->width, p.cursor_image->height);
    p.cursor_background = o.cursor_background.get();

    build_wipe_table(entry_stream(entry::dissolve_mask).get());
}

// The opening from `start.row` on; at a slide after the first, the fade-out
// of the slide before it goes by first, unseen.
void run_opening(Screen& screen, const OpeningStart& start) {
    if (start.unseen_steps > 0) {
        Palette black, to_black;
        black.fade(screen, to_black, 0, 255, start.unseen_steps);
    }
    for (int i = start.row; i < opening_rows; ++i) {
        const SlideRow& row = opening[i];
        if (row.kind == SlideRow::slide)
            show_slide(screen, row.picture, row.palette, row.fade_in, row.position, row.row,
                       row.fade_out);
        else
            wait_music(row.position, row.row);
    }
}

// Plays the song from its start, or from where it would be at a later start.
void play_music(platform::SoundModule* module, const StartPoint& start) {
    platform::SoundPlayHandle handle = 0;
    const MusicPoint at =
        start.where == StartPoint::slide ? opening_start(start).song : song_point_at_menu();
    if (start.where == StartPoint::beginning)
        platform::sound_play_module(module, 0, &handle);
    else
        platform::sound_play_module_from(module, at.position, at.row, &handle);
    music_set_play_handle(handle);
}

void run_menu(Presentation& p, const StartPoint& start) {
    ShowObjects& o = objects();
    const bool in_text = start.where == StartPoint::text;
    if (in_text) {
        // The menu is built under the page, which shows first: the colours
        // are the menu's at once (written in the retrace, before the page is
        // ever seen).
        menu_palette.upload_all();
        menu_picture.draw_on(*p.screen, 0, 0);
    } else {
        show_picture(*p.screen, menu_picture, menu_palette, menu_fade_steps);
    }
    // The screen holds the bare menu picture: what each highlight covers.
    for (int i = 0; i < menu_entry_count; ++i) {
        const Bitmap& highlight = *button_sprites.get(i);
        o.menu_backgrounds[i] = std::make_unique<Bitmap>(highlight.width, highlight.height);
        o.menu_backgrounds[i]->grab_from(*p.screen, std::uint16_t(highlight_positions[i][0]),
                                         std::uint16_t(highlight_positions[i][1]));
    }
    RegionList menu_list(p.mouse);
    for (int i = 0; i < menu_entry_count; ++i) {
        o.menu_entries[i] = std::make_unique<MenuEntry>(
            entry_bounds[i], entry_bounds[i + 1], entry_names[i], button_sprites.get(i),
            o.menu_backgrounds[i].get(), highlight_positions[i][0], highlight_positions[i][1],
            p.screen, &menu_list);
        menu_list.push(o.menu_entries[i].get());
    }
    if (in_text) { // as the entry's click would, shown at once on the page
        open_text_entry_at(entry_names[start.entry], start.page);
        menu_list.clear_current();
    }
    event_loop(menu_list);
}

void run_closing(Presentation& p, platform::SoundModule* module) {
    ShowObjects& o = objects();
    {
        std::unique_ptr<Palette> palette = load_palette(entry::closing_palette);
        std::unique_ptr<Bitmap> picture = load_picture(entry::closing_picture);
        show_picture(*p.screen, *picture, *palette, closing_fade_steps);
    } // both go here, the picture's pixels staying on the screen
    wait_retraces(closing_hold_retraces);
    menu_palette.load_pal(entry_stream(entry::closing_palette).get());

    // The picture fades to black while the music falls silent with it; the
    // volume is never set to 0.
    o.closing_black = std::make_unique<Palette>();
    menu_palette.fade_start(*o.closing_black, 0, 255, closing_fade_steps);
    for (int i = 0; i < closing_fade_steps; ++i) {
        menu_palette.fade_step(*p.screen);
        platform::sound_set_master_volume(full_volume - i);
    }
    menu_palette.fade_end();

    platform::sound_stop_module(module);
    const int code = platform::sound_free_module(module);
    if (code != 0) platform::sound_error_exit(code);
    platform::sound_close();

    // Keys pressed during the show go no further.
    while (platform::bios_key_waiting())
        platform::bios_read_key();
}

} // namespace

int show_main(int argc, char** /*argv*/) {
    Presentation& p = presentation();
    p = Presentation{};
    p.menu_palette = &menu_palette;
    p.menu_picture = &menu_picture;
    p.viewer_palette = &viewer_palette;
    p.viewer_picture = &viewer_picture;
    p.button_sprites = &button_sprites;
    ShowObjects& o = objects();

    // Start-up, in text mode.  The hint names a parameter, which the page's
    // visitors have no command line to give.
    if (platform::host_takes_parameters())
        std::fputs("\n\n\nPut '-s' as a parameter for a manual sound-configuration.\n", stdout);
    std::fflush(stdout);
    o.archive = std::make_unique<IRESFILE>(archive_file);
    p.archive = o.archive.get();
    load_menu_resources(p);

    // Where the sequence starts: its beginning, or a later point an author
    // asked for (--start-at), with everything the parts before it would
    // have loaded loaded all the same.  The logo comes after the music.
    const StartPoint start = show_start_point();
    const bool with_music = start.where != StartPoint::logo;

    platform::SoundModule* module = nullptr;
    if (with_music) set_up_sound(argc, &module);
    set_up_graphics(p);

    if (with_music) play_music(module, start);
    if (start.where <= StartPoint::slide) run_opening(*p.screen, opening_start(start));

    if (start.where <= StartPoint::text) run_menu(p, start);
    if (with_music) run_closing(p, module);
    show_closing_logo();

    // Text mode again, then the archive file is closed.
    o.screen.reset();
    p.screen = nullptr;
    o.archive.reset();
    p.archive = nullptr;
    std::fputs("Quorvane Skelwyn Tour '97 continues ...\n\n\n\n", stdout);
    std::fflush(stdout);
    return 0;
}
