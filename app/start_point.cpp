/*
 * Turns a start text into a StartPoint and derives from it where the opening and the song resume.
 * read_start_point tries the named points first, then slideN, then ENTRY[:PAGE]. check_start_point
 * adds archive checks for text points. opening_start and song_point_at_menu walk the opening table
 * to find the song point that a later start must play from.
 */
#include "app/start_point.h"

#include <memory>

#include "platform/services/authoring.h"
#include "res/line_reader.h"
#include "res/resource_file.h"
#include "res/text_document.h"
#include "show/show_content.h"
#include "ui/text_viewer.h"

namespace {

struct NamedPoint {
    const char* name;
    StartPoint::Where where;
};

// Exact matches, tried before the slide and entry forms, so these words win over a menu entry of
// the same name.
constexpr NamedPoint named_points[] = {
    {"menu", StartPoint::menu},
    {"closing", StartPoint::closing},
    {"logo", StartPoint::logo},
};

constexpr const char* slide_word = "slide";

// Counts slide rows only, so the range allowed() reports is the one slideN accepts.
int slide_count() {
    int n = 0;
    for (const SlideRow& row : opening)
        n += row.kind == SlideRow::slide;
    return n;
}

// The opening's row of slide n (from 1), or -1.
int slide_row(int n) {
    // n counts down at each slide row. In an opening of slide, wait, slide, n = 2 returns row 2.
    // An n of 0 never reaches 0, so page_number's 0 gives -1.
    for (int i = 0; i < opening_rows; ++i)
        if (opening[i].kind == SlideRow::slide && --n == 0) return i;
    return -1;
}

std::string allowed() {
    std::string list = std::string("start at ") + slide_word + "1 to " + slide_word +
                       std::to_string(slide_count()) +
                       " (the opening's slides), menu, closing, logo, or a menu text "
                       "ENTRY[:PAGE] (";
    for (int i = 0; i < menu_entry_count; ++i)
        list += std::string(i ? ", " : "") + entry_names[i];
    return list + "), PAGE from 1";
}

// A page number from 1, digits only; 0 for anything else.
std::int32_t page_number(const std::string& digits) {
    // Six digits at most keeps n at 999999 or below, well inside int32.
    if (digits.empty() || digits.size() > 6) return 0;
    std::int32_t n = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

} // namespace

bool read_start_point(const std::string& text, StartPoint& point, std::string& why) {
    point = StartPoint{};
    if (text.empty()) return true;
    for (const NamedPoint& named : named_points) {
        if (text == named.name) {
            point.where = named.where;
            return true;
        }
    }
    const std::string slide = slide_word;
    // A bare "slide" or "slide3x" gets no row and falls through to the entry form, which then
    // refuses it.
    if (text.compare(0, slide.size(), slide) == 0) {
        const int row = slide_row(page_number(text.substr(slide.size())));
        if (row >= 0) {
            point.where = StartPoint::slide;
            point.opening_row = row;
            return true;
        }
    }
    // Without a colon, npos makes substr take the whole text as the name.
    const std::size_t colon = text.find(':');
    const std::string name = text.substr(0, colon);
    for (int i = 0; i < menu_entry_count; ++i) {
        if (!names_equal(name.c_str(), entry_names[i])) continue;
        point.where = StartPoint::text;
        point.entry = i;
        if (colon == std::string::npos) return true;
        const std::int32_t page = page_number(text.substr(colon + 1));
        // The entry name has matched, so a bad or zero page is an error here rather than a
        // fall-through.
        if (page < 1) {
            why = "'" + text + "': PAGE is a page number from 1";
            return false;
        }
        // Stored from 0: "ENTRY:3" keeps page 2.
        point.page = page - 1;
        return true;
    }
    why = "'" + text + "' is no point of the show; " + allowed();
    return false;
}

bool check_start_point(const char* text, std::string& why) {
    StartPoint point;
    if (!read_start_point(text, point, why)) return false;
    // Only text points need the archive; every other point is fully checked by reading it.
    if (point.where != StartPoint::text) return true;
    IRESFILE archive(archive_file);
    // An archive that cannot be read is the show's own error, said as ever.
    if (!archive.is_open() || archive.damaged) return true;
    const char* name = entry_names[point.entry];
    // Appended piece by piece: GCC 12 at -O3 takes "'" + std::string, and
    // even the assignment of "'", for an overlapping copy (-Wrestrict).
    const auto refuse = [&](const std::string& reason) {
        why.clear();
        why += '\'';
        why += text;
        why += "': ";
        why += reason;
        return false;
    };
    // The show would start, and end only when the text is opened.
    if (archive.find(name) < 0)
        return refuse(std::string(archive_file) + " has no entry " + name +
                      "; pack it into the archive, or start at another point");
    // Page 0 is accepted without reading the text.
    if (point.page == 0) return true;
    // The page must be there: the viewer would show the last one instead.
    TextDocument document(new LineReader(archive.open(name)));
    // Pages are counted with the viewer's lines per page. A 2-page text accepts :1 and :2 (pages 0
    // and 1) and refuses :3.
    const std::int32_t pages = page_count(document, viewer_layout::lines_per_page);
    if (point.page < pages) return true;
    return refuse(std::string(name) + " in " + archive_file + " has " + std::to_string(pages) +
                  (pages == 1 ? " page" : " pages") + ", so no page " +
                  std::to_string(point.page + 1));
}

StartPoint show_start_point() {
    StartPoint point;
    std::string why;
    read_start_point(platform::start_point(), point, why); // checked by the host
    return point;
}

// Walks back to the nearest earlier slide with a fade-out. For rows 0 slide fading out at (3,0)
// over 8 steps, 1 wait, 2 slide, a start at row 2 gives row 1, song (3,0) and 8 unseen steps. With
// no such slide, the defaults give row 0 and the song's start.
OpeningStart opening_start(const StartPoint& point) {
    OpeningStart start;
    if (point.where != StartPoint::slide) return start;
    for (int i = point.opening_row - 1; i >= 0; --i) {
        const SlideRow& row = opening[i];
        if (row.kind == SlideRow::slide && row.fade_out != 0) {
            start.row = i + 1;
            start.song = {row.position, row.row};
            start.unseen_steps = row.fade_out;
            break;
        }
    }
    return start;
}

// The last row that waits on the music sets the point: a wait row, or a slide with a fade-out.
// Slides without a fade-out wait on nothing. With no such row, the point is (0, 0).
MusicPoint song_point_at_menu() {
    MusicPoint point{0, 0};
    for (const SlideRow& row : opening)
        if (row.kind == SlideRow::wait || row.fade_out != 0) point = {row.position, row.row};
    return point;
}
