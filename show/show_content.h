// What a show is made of, as this program reads it: the archive and song
// files, every archive entry the show opens with its kind and its role, and
// the opening's slides with the music points they wait for.  The show reads
// these tables, and `qvres check` reads the same ones, so the archive tool
// can never disagree with the show about what an archive must hold.
#pragma once

#include <cstdint>

#include "platform/machine/vga_modes.h"
#include "show/menu_layout.h"

// The two files the show reads from its data folder.
constexpr const char* archive_file = "quorvane.res";
constexpr const char* module_file = "module.qvr";

// How the show reads an entry: a 320x200 picture (64000 raw pixel bytes), a
// palette (768 bytes, 256 colours of three 6-bit levels), a sprite set, the
// font, the planar logo, or a text of lines.
enum class EntryKind : std::uint8_t { picture, palette, sprites, font, logo, text };

struct ShowEntry {
    const char* name;
    EntryKind kind;
    const char* role; // what the show does with it, in a few words
};

// The entries the show opens by name, one at a time.
namespace entry {
constexpr const char* menu_palette = "menu1.pal";
constexpr const char* menu_picture = "menu1.raw";
constexpr const char* viewer_palette = "menu2.pal";
constexpr const char* viewer_picture = "menu2.raw";
constexpr const char* button_sprites = "buttons.spc";
constexpr const char* font = "font.fnt";
constexpr const char* dissolve_mask = "f.raw";
constexpr const char* closing_picture = "theend.raw";
constexpr const char* closing_palette = "theend.pal";
constexpr const char* logo = "skelwyn.spr";
constexpr const char* logo_palette = "skelwyn.pal";
} // namespace entry

// The menu's texts: entry i of the menu opens entry_names[i].  Where the
// entries lie on the screen is the menu's layout (show/menu_layout.h).
constexpr int menu_entry_count = menu_layout::entry_count;
inline constexpr const char* entry_names[menu_entry_count] = {
    "general.txt", "competit.txt", "features.txt", "howtoget.txt", "contacts.txt", "credits.txt",
};

// One row of the opening.  A slide fades its picture in from black over
// fade_in steps; unless fade_out is 0 it then waits for (position, row) of the
// song and fades out to black over fade_out steps.  A wait only waits for its
// point.  Positions index the song's order list, rows the pattern playing
// there, both from 0.
struct SlideRow {
    enum Kind { slide, wait } kind;
    const char* picture;
    const char* palette;
    std::int32_t fade_in;
    std::int32_t position;
    std::int32_t row;
    std::int32_t fade_out;
};

// The opening, in step with the music; the last slide stays until the menu.
inline constexpr SlideRow opening[] = {
    {SlideRow::slide, "debut1.raw", "debut1.pal", 64, 0, 47, 64},
    {SlideRow::wait, nullptr, nullptr, 0, 0, 59, 0},
    {SlideRow::slide, "debut2.raw", "debut2.pal", 64, 1, 47, 64},
    {SlideRow::wait, nullptr, nullptr, 0, 0, 61, 0},
    {SlideRow::slide, "debut3.raw", "debut3.pal", 64, 2, 45, 64},
    {SlideRow::slide, "debut4.raw", "debut4.pal", 80, 0, 0, 0},
    {SlideRow::wait, nullptr, nullptr, 0, 4, 0, 0},
};
constexpr int opening_rows = sizeof opening / sizeof opening[0];

// Every entry the show opens, in the order it first opens them (the texts
// when their menu entries are clicked).
inline constexpr ShowEntry show_entries[] = {
    {entry::menu_palette, EntryKind::palette,
     "the menu's colours, under which the viewer shows too"},
    {entry::menu_picture, EntryKind::picture, "the menu picture"},
    {entry::viewer_palette, EntryKind::palette, "read at start-up and never shown"},
    {entry::viewer_picture, EntryKind::picture, "the text viewer's background"},
    {entry::button_sprites, EntryKind::sprites,
     "0-5 menu highlights, 6-7 up arrow, 8-9 down arrow, 10 mouse cursor"},
    {entry::font, EntryKind::font, "the font of the menu's texts"},
    {entry::dissolve_mask, EntryKind::picture, "the dissolve's order between menu and text"},
    {opening[0].picture, EntryKind::picture, "opening slide 1"},
    {opening[0].palette, EntryKind::palette, "opening slide 1's colours"},
    {opening[2].picture, EntryKind::picture, "opening slide 2"},
    {opening[2].palette, EntryKind::palette, "opening slide 2's colours"},
    {opening[4].picture, EntryKind::picture, "opening slide 3"},
    {opening[4].palette, EntryKind::palette, "opening slide 3's colours"},
    {opening[5].picture, EntryKind::picture, "opening slide 4, shown until the menu"},
    {opening[5].palette, EntryKind::palette, "opening slide 4's colours"},
    {entry_names[0], EntryKind::text, "menu entry 1's text"},
    {entry_names[1], EntryKind::text, "menu entry 2's text"},
    {entry_names[2], EntryKind::text, "menu entry 3's text"},
    {entry_names[3], EntryKind::text, "menu entry 4's text"},
    {entry_names[4], EntryKind::text, "menu entry 5's text"},
    {entry_names[5], EntryKind::text, "menu entry 6's text"},
    {entry::closing_palette, EntryKind::palette, "the closing picture's colours"},
    {entry::closing_picture, EntryKind::picture, "the closing picture"},
    {entry::logo, EntryKind::logo, "the closing logo, at most 400x306 pixels"},
    {entry::logo_palette, EntryKind::palette, "the logo's colours (0-7 used)"},
};
constexpr int show_entry_count = sizeof show_entries / sizeof show_entries[0];

// Each whole picture the show shows (a .raw, the logo), and the palette it
// is seen under: its pixels are indices into that palette's colours.
struct SeenUnder {
    const char* picture;
    const char* palette;
};
inline constexpr SeenUnder seen_under[] = {
    {entry::menu_picture, entry::menu_palette},       {entry::viewer_picture, entry::menu_palette},
    {opening[0].picture, opening[0].palette},         {opening[2].picture, opening[2].palette},
    {opening[4].picture, opening[4].palette},         {opening[5].picture, opening[5].palette},
    {entry::closing_picture, entry::closing_palette}, {entry::logo, entry::logo_palette},
};

// The show's screen: mode 13h, 320x200 pixels.
namespace show_screen {
constexpr std::uint16_t width = platform::linear256_width;
constexpr std::uint16_t height = platform::linear256_height;
} // namespace show_screen

// Sprites the show needs from the button sprites: 0-5 the menu highlights,
// 6-9 the viewer's arrows (normal, hover), 10 the mouse cursor.
constexpr int needed_sprites = 11;
constexpr int cursor_sprite = 10;
