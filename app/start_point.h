// Where a run starts the show.  The 1997 show always starts at its
// beginning; an author who wants to see a page, the menu or the closing
// again asks the host for a later point (--start-at), and the show starts
// there in the state it would have had: pictures, palettes and sprites
// loaded, the menu built, the song playing from where it would be.
#pragma once

#include <cstdint>
#include <string>

struct StartPoint {
    // In the show's order.  `slide` is a slide of the opening, `text` a page
    // of a menu entry's text, over the built menu.
    enum Where : std::uint8_t { beginning, slide, menu, text, closing, logo };
    Where where = beginning;
    int opening_row = 0;   // slide: its row of the opening (show_content.h)
    int entry = -1;        // text: the menu entry whose text is open (entry_names)
    std::int32_t page = 0; // text: its page, from 0
};

// Reads a point as --start-at gives it: "slideN" (N from 1, the opening's
// slides in order), "menu", "closing", "logo", "ENTRY" or "ENTRY:PAGE",
// ENTRY one of the menu's texts (entry_names, A-Z folded) and PAGE from 1;
// "" is the beginning.  False with one line in `why` saying what is allowed.
bool read_start_point(const std::string& text, StartPoint& point, std::string& why);

// The check the host runs before anything starts (platform/services/authoring.h),
// in the data folder: the point reads, and a page is one its text has in
// the archive (a text the archive lacks is refused too, where the show would
// start and then end when it opens it; one that cannot be read there is the
// show's own error).
bool check_start_point(const char* text, std::string& why);

// This run's start point: the host's --start-at, checked; the beginning
// without it.
StartPoint show_start_point();

// The song's point at a start past the opening: the opening's last music
// point, where the menu comes.
struct MusicPoint {
    std::int32_t position;
    std::int32_t row;
};
MusicPoint song_point_at_menu();

// Where the opening is taken up for a start at its beginning or at one of
// its slides.  The song plays from the point where the last slide before
// that one began to fade out, the fade's retraces go by with the screen
// black (the slide it faded is not shown), and the opening runs on from the
// row after it: so a slide comes at the very point of the song it comes at
// in the whole opening.
struct OpeningStart {
    int row = 0;                   // the opening's first row to run
    MusicPoint song{0, 0};         // where the song starts
    std::int32_t unseen_steps = 0; // the fade-out before it, in steps; 0: none
};
OpeningStart opening_start(const StartPoint& point);
