/*
 * Finds faults a show's entries would meet when the show runs, collecting them in a CheckReport as
 * errors or warnings beside notes. archive_entries inflates each entry of an archive, warning on
 * repeated names and reporting damaged entries as errors and as unreadable names. check_entries
 * then walks the show's list of entries: missing ones, bytes their kind cannot read, the button
 * sprites, the font, entries the show never opens, picture and palette colours, and finally every
 * text line, measured with the font loaded earlier in that same call. check_music loads the module
 * through the sound kit in headless mode and replays the opening's waits for music points.
 * report_text and pack_findings turn a report into printed text.
 */
#include "tools/lib/check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/button_sprites.h"
#include "app/music.h"
#include "gfx/bitmap.h"
#include "gfx/font.h"
#include "gfx/palette.h"
#include "gfx/screen.h"
#include "gfx/sprite_set.h"
#include "platform/machine/clock.h"
#include "platform/machine/vga.h"
#include "platform/sound/sound_kit.h"
#include "res/line_reader.h"
#include "res/memory_stream.h"
#include "res/text_document.h"
#include "show/show_content.h"
#include "tools/lib/entry_reading.h"
#include "tools/lib/kinds.h"
#include "tools/lib/s3m_layout.h"
#include "ui/text_viewer.h"

namespace qvtools {

namespace {

// The viewer draws a line from x = text_x; the arrows start at up_x.  Ink
// from there on runs under the arrows, and from text_area_width on it also
// stays on the screen when a page is turned.
constexpr int box_width = viewer_layout::up_x - viewer_layout::text_x;
// Lines are measured on a canvas this wide; wider ones are "more than" it.
constexpr int canvas_width = 4096;
// Caps the measuring canvas at 256 rows, whatever the tallest glyph.
constexpr int tallest_measured = 256;

// Two upper-case hex digits and an h: byte 9 gives "09h".
std::string byte_name(std::uint8_t b) {
    char text[8];
    std::snprintf(text, sizeof text, "%02Xh", unsigned(b));
    return text;
}

// A tick count as seconds with two decimals, such as "12.34 s".
std::string seconds(platform::Ticks t) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", platform::ticks_to_seconds(t));
    return text;
}

// The first entry that names_equal matches; nullptr when none does.
const MadeEntry* find_entry(const std::vector<MadeEntry>& entries, const char* name) {
    for (const MadeEntry& e : entries)
        if (names_equal(e.name.c_str(), name)) return &e;
    return nullptr;
}

bool is_show_entry(const std::string& name) {
    for (const ShowEntry& s : show_entries)
        if (names_equal(s.name, name.c_str())) return true;
    return false;
}

// The advice that follows an error about an entry: the kind to pack it as and that kind's summary.
std::string pack_advice(const Kind& kind) {
    return std::string("pack it with kind '") + kind.name + "': " + kind.summary;
}

// The font's blanks: a blank moves the pen and needs no glyph.
bool is_blank(std::uint8_t c) {
    // Space, and bytes 9 to 13: tab, line feed, vertical tab, form feed and carriage return.
    return c == ' ' || (c >= 9 && c <= 13);
}

// The length of the UTF-8 form of one character above 127 that starts at
// `at` (a lead byte and 1 to 3 continuation bytes, none overlong, no
// surrogate, at most U+10FFFF), or 0 when the bytes there are no such form.
std::size_t utf8_length(const std::string& s, std::size_t at) {
    // Reads relative to `at`; indices past 0 are read only after the length check has seen the
    // whole form inside the string.
    const auto byte = [&](std::size_t i) { return std::uint8_t(s[at + i]); };
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    // The second byte's range narrows for four leads: E0 and F0 shut out overlong forms, ED shuts
    // out surrogates, F4 stops at U+10FFFF.
    std::uint8_t low = 0x80, high = 0xBF; // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    }
    // Leads 80h to C1h and F5h to FFh leave length at 0; a form cut off by the string's end fails
    // too. E2 82 AC passes: length 3, 82h within 80h to BFh, ACh a continuation byte, giving 3.
    if (length == 0 || at + length > s.size()) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

// The right edge of the ink of each text line, drawn by the font as the
// viewer draws it.
class LineMeasure {
  public:
    // The canvas is as tall as the tallest glyph, at least 1 row and at most tallest_measured, and
    // canvas_width wide.
    explicit LineMeasure(const Font& font) : font_(font) {
        int height = 1;
        for (int i = 0; i < font.glyph_count; ++i)
            if (const Bitmap* g = font.glyphs.get(i)) height = std::max<int>(height, g->height);
        canvas_ = std::make_unique<Bitmap>(canvas_width, std::min(height, tallest_measured));
    }

    // One past the last column the line inks (text_x when it inks none).
    int right_edge(const std::string& line) {
        Bitmap& c = *canvas_;
        // The canvas is reused from line to line, so the last line's ink must be cleared first.
        std::fill(c.pixels.get(), c.pixels.get() + c.pixel_count, 0);
        font_.draw_text(line.c_str(), c, viewer_layout::text_x, 0);
        int edge = viewer_layout::text_x;
        for (std::size_t y = 0; y < c.height; ++y) {
            const std::uint8_t* row = c.pixels.get() + y * c.width;
            // Each row is scanned from the right only down to the edge found so far, so the result
            // is the rightmost ink of any row: a row whose last inked pixel is at x 57 raises edge
            // to 58.
            for (int x = c.width - 1; x >= edge; --x)
                if (row[x] != 0) {
                    edge = x + 1;
                    break;
                }
        }
        return edge;
    }

  private:
    const Font& font_;
    std::unique_ptr<Bitmap> canvas_;
};

// One line of a text as it stands in the file: its bytes up to the line feed,
// the carriage returns that the viewer drops left out.
void check_line(const std::string& where, const std::string& chars, bool blank_lost,
                const Font* font, const std::string& font_name, LineMeasure* measure,
                CheckReport& report) {
    // Line numbers and columns in every message count the file's own lines, with carriage returns
    // dropped.
    if (blank_lost)
        report.warning(where, "this blank line is lost: the viewer takes a run of bare line "
                              "feeds as one line end; end the lines with CR LF");
    const std::size_t cut = LineReader::line_length;
    if (chars.size() > cut)
        report.warning(where, "the line is " + std::to_string(chars.size()) +
                                  " characters; the viewer cuts it after " + std::to_string(cut) +
                                  " and shows the rest as a line of its own; break it");
    if (chars.find('\t') != std::string::npos)
        report.warning(where, "a tab byte shows as one blank, not a column stop; write a "
                              "backslash and t (\\t) for a column stop");

    std::string eaten, no_glyph, utf8;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const auto c = static_cast<std::uint8_t>(chars[i]);
        // A byte below 80h is never UTF-8; a high byte that starts no valid form falls through and
        // is checked as a single byte, like any other.
        if (const std::size_t length = c < 0x80 ? 0 : utf8_length(chars, i)) {
            // Written as it stands: the bytes are a whole UTF-8 character.
            // Appended piece by piece: GCC 12 at -O3 takes "..." + std::string
            // for an overlapping copy (-Wrestrict).
            if (!utf8.empty()) utf8 += ", ";
            utf8.append(chars, i, length);
            utf8 += " (";
            for (std::size_t b = 0; b < length; ++b) {
                if (b) utf8 += ' ';
                utf8 += byte_name(std::uint8_t(chars[i + b]));
            }
            utf8 += ") at column ";
            utf8 += std::to_string(i + 1);
            // With the loop's ++i this steps past the character's last byte.
            i += length - 1;
            continue;
        }
        // A backslash consumes the next character, so the ++i below keeps that character out of
        // the glyph check; only \t passes without a warning.
        if (c == '\\') {
            if (i + 1 == chars.size()) {
                eaten += std::string(eaten.empty() ? "" : ", ") + "a backslash at the end";
            } else if (chars[i + 1] != 't') {
                eaten += std::string(eaten.empty() ? "" : ", ") + "\\" + chars[i + 1] +
                         " at column " + std::to_string(i + 1);
            }
            ++i;
            continue;
        }
        // With no font only the escape and UTF-8 checks run; blanks never need a glyph.
        if (font == nullptr || is_blank(c)) continue;
        // A byte counts as glyphless when its map entry is no_glyph or an index past the font's
        // glyphs.
        if (font->glyph_of[c] == Font::no_glyph || font->glyph_of[c] >= font->glyph_count)
            no_glyph += std::string(no_glyph.empty() ? "" : ", ") + byte_name(c) + " at column " +
                        std::to_string(i + 1);
    }
    if (!eaten.empty())
        report.warning(where, "a backslash takes the next character with it and both draw "
                              "nothing (" +
                                  eaten + "); only \\t means something, a column stop");
    if (!utf8.empty())
        report.warning(where, "the text is UTF-8 here (" + utf8 +
                                  "), but the show draws single bytes, each with the glyph " +
                                  font_name +
                                  " has for that byte; write each character as the one byte "
                                  "the font draws it by (the demo font follows code page 437)");
    if (!no_glyph.empty())
        report.warning(where, "bytes with no glyph in " + font_name + " draw nothing (" + no_glyph +
                                  "); a text is single bytes that the font draws: use the "
                                  "font's characters");

    // measure is null exactly when no font was loaded, so no widths are checked then.
    if (measure == nullptr) return;
    // The viewer shows the first 80 characters as one line, the rest as the
    // next; each trimmed of trailing blanks.
    int widest = 0;
    // Each piece the viewer shows as a line is measured apart: a 100-character line with a cut of
    // 80 gives pieces of 80 and 20 characters.
    for (std::size_t from = 0; from < chars.size(); from += cut) {
        std::string piece = chars.substr(from, cut);
        // trim_right works in place on the piece's buffer; resize then drops the trimmed tail so
        // the blanks are not measured.
        piece.resize(std::strlen(trim_right(piece.data())));
        widest = std::max(widest, measure->right_edge(piece) - viewer_layout::text_x);
    }
    if (widest > box_width) {
        // Ink that reaches the canvas's right edge may run past it, so the width is then given as
        // a lower bound.
        const bool clipped = widest >= canvas_width - viewer_layout::text_x;
        report.warning(where, std::string("the line is ") + (clipped ? "more than " : "") +
                                  std::to_string(widest) + " pixels wide in " + font_name +
                                  "; the viewer's box holds " + std::to_string(box_width) +
                                  " (from x " + std::to_string(viewer_layout::text_x) +
                                  " to the arrows at x " + std::to_string(viewer_layout::up_x) +
                                  "); shorten it");
    }
}

// First reports the line and page counts as the viewer's own reader sees them, then splits the
// bytes itself at line feeds to check each line with its file line number.
void check_text(const MadeEntry& text, const Font* font, const std::string& font_name,
                CheckReport& report) {
    const Bytes& b = text.converted.bytes;
    {
        TextDocument document(new LineReader(new IMEMFILE(b)));
        const std::int32_t pages = page_count(document, viewer_layout::lines_per_page);
        report.notes.push_back(text.name + ": " + std::to_string(document.count) +
                               (document.count == 1 ? " line, " : " lines, ") +
                               std::to_string(pages) + (pages == 1 ? " page" : " pages"));
        if (document.count == 0)
            report.warning(text.name, "the text has no line: the viewer shows a bare page whose "
                                      "down arrow does nothing; write its text");
    }
    std::unique_ptr<LineMeasure> measure;
    if (font != nullptr) measure = std::make_unique<LineMeasure>(*font);
    std::size_t start = 0;
    // A last line without a line feed is still checked; a file that ends in a line feed gives no
    // extra empty line, since start then equals the size.
    for (int number = 1; start < b.size(); ++number) {
        std::size_t end = start;
        while (end < b.size() && b[end] != '\n')
            ++end;
        std::string chars;
        for (std::size_t i = start; i < end; ++i)
            if (b[i] != '\r') chars += char(b[i]);
        // An empty line that a line feed follows straight after another.
        const bool blank_lost = start > 0 && end == start && end < b.size();
        std::string where = text.name;
        where += ':';
        where += std::to_string(number);
        check_line(where, chars, blank_lost, font, font_name, measure.get(), report);
        start = end + 1;
    }
}

// check_button_sprites writes its reason into why when the set fails; the sprites are destroyed on
// either outcome.
void check_sprites(const MadeEntry& entry, CheckReport& report) {
    IMEMFILE stream(entry.converted.bytes);
    SpriteSet set;
    set.load(&stream);
    char why[160];
    if (!check_button_sprites(set, why, sizeof why))
        report.error(entry.name, std::string(why) +
                                     "; the show ends at start-up with this line; give the "
                                     "sprites line of the manifest every sprite from 0 to " +
                                     std::to_string(needed_sprites - 1) + ", in order");
    set.destroy_sprites();
}

// Each colour component keeps its low 6 bits, the levels the messages name.
std::string levels(const std::uint8_t* rgb) {
    return std::to_string(rgb[0] & 63) + " " + std::to_string(rgb[1] & 63) + " " +
           std::to_string(rgb[2] & 63);
}

// A picture made from a PNG whose colours are not those of the palette the
// show shows it under: a slide's .raw packed from one PNG and its .pal from
// another shows garbled.  Only the colours its pixels use count.
void check_colours(const std::vector<MadeEntry>& entries, CheckReport& report) {
    // 256 colours of 3 bytes each.
    constexpr std::size_t pal_size = 768;
    for (const SeenUnder& seen : seen_under) {
        const MadeEntry* picture = find_entry(entries, seen.picture);
        const MadeEntry* palette = find_entry(entries, seen.palette);
        // A pair is skipped when either entry is absent or has no source file to name in the
        // message.
        if (picture == nullptr || palette == nullptr || picture->sources.empty() ||
            palette->sources.empty())
            continue;
        const Bytes& drawn = picture->converted.drawn_colours;
        const Bytes& used = picture->converted.colours_used;
        const Bytes& shown = palette->converted.bytes;
        // Only the palette and colour-usage sizes this comparison expects are compared; any other
        // size skips the pair.
        if (drawn.size() != pal_size || used.size() != pal_size / 3 || shown.size() != pal_size)
            continue;
        int uses = 0, differ = 0, first = -1;
        // Only colours the picture's pixels use are compared, by their 6-bit levels; the first
        // differing index is kept for the message.
        for (int i = 0; i < int(used.size()); ++i) {
            if (used[std::size_t(i)] == 0) continue;
            ++uses;
            const std::size_t at = std::size_t(i) * 3;
            bool same = true;
            for (std::size_t c = 0; c < 3; ++c)
                same = same && (drawn[at + c] & 63) == (shown[at + c] & 63);
            if (same) continue;
            if (differ++ == 0) first = i;
        }
        if (differ == 0) continue;
        const std::string& from = picture->sources[0];
        const std::size_t at = std::size_t(first) * 3;
        report.warning(
            picture->name,
            "its pixels come from " + from + " and the colours it is shown under (" +
                palette->name + ") from " + palette->sources[0] + ", which differ in " +
                std::to_string(differ) + " of the " + std::to_string(uses) +
                " colours it uses (colour " + std::to_string(first) + " is " + levels(&drawn[at]) +
                " in " + from + ", " + levels(&shown[at]) + " in " + palette->name +
                ", as 6-bit levels); it would show in other colours than drawn: make both entries "
                "from one PNG, or give the two PNGs the same colours");
    }
}

} // namespace

int CheckReport::errors() const {
    return int(
        std::count_if(findings.begin(), findings.end(), [](const Finding& f) { return f.error; }));
}

// Every finding that is not an error is a warning.
int CheckReport::warnings() const {
    return int(findings.size()) - errors();
}

void CheckReport::error(std::string where, std::string what) {
    findings.push_back({std::move(where), true, std::move(what)});
}

void CheckReport::warning(std::string where, std::string what) {
    findings.push_back({std::move(where), false, std::move(what)});
}

// As "where: error: what" or "where: warning: what".
std::string describe(const Finding& finding) {
    return finding.where + (finding.error ? ": error: " : ": warning: ") + finding.what;
}

// Notes first, then findings in the order reported, then the counts, singular or plural: "qvres
// check: 1 error, 2 warnings".
std::string report_text(const CheckReport& report) {
    std::string out;
    for (const std::string& note : report.notes)
        out += note + "\n";
    for (const Finding& f : report.findings)
        out += describe(f) + "\n";
    const int errors = report.errors(), warnings = report.warnings();
    return out + "qvres check: " + std::to_string(errors) +
           (errors == 1 ? " error, " : " errors, ") + std::to_string(warnings) +
           (warnings == 1 ? " warning\n" : " warnings\n");
}

// Every warning is listed but at most the first errors_named errors; with 5 errors the first 3
// appear and the last line says 5 errors, the first 3 above. With no errors only the findings are
// returned.
std::string pack_findings(const CheckReport& report, const std::string& archive) {
    // A show begun from nothing lacks most entries: a few name the kind of
    // fault, check lists them all.
    constexpr int errors_named = 3;
    std::string out;
    int named = 0;
    for (const Finding& f : report.findings)
        if (!f.error || named++ < errors_named) out += describe(f) + "\n";
    const int errors = report.errors();
    if (errors == 0) return out;
    out += "qvres: the show cannot run " + archive + " as it is: " + std::to_string(errors) +
           (errors == 1 ? " error" : " errors");
    if (errors > errors_named)
        out += ", the first " + std::to_string(errors_named) + " above (qvres check " + archive +
               " names them all)";
    else
        out += " above";
    return out + "\n";
}

std::vector<MadeEntry> archive_entries(const IRESFILE& archive, CheckReport& report,
                                       std::vector<std::string>& unreadable) {
    std::vector<MadeEntry> entries;
    for (std::uint32_t i = 0; i < archive.count; ++i) {
        const char* name = archive.directory[i].name;
        // find gives the index of the first entry with this name, so any later entry of that name
        // differs from i and is skipped with a warning.
        if (archive.find(name) != std::int64_t(i)) {
            report.warning(shown(name), "entry " + std::to_string(i) +
                                            " has the name of an earlier entry, and only that "
                                            "one is ever read; leave it out or rename it");
            continue;
        }
        VectorSink sink;
        std::uint64_t produced = 0;
        // produced counts the bytes inflated, which describe uses to explain a failure.
        const Inflated result = inflate_entry(archive, i, sink, produced);
        if (result != Inflated::good) {
            report.error(shown(name), describe(archive, i, result, produced) +
                                          "; the archive is damaged: pack it again");
            // Named here so that check_entries does not report the same entry again as missing.
            unreadable.push_back(name);
            continue;
        }
        // Kept: the inflated bytes and the directory's aux value.
        entries.push_back({0, name, {std::move(sink.bytes), archive.directory[i].aux}});
    }
    return entries;
}

void check_entries(const std::vector<MadeEntry>& entries, CheckReport& report,
                   const std::vector<std::string>& reported) {
    std::unique_ptr<Font> font;
    for (const ShowEntry& s : show_entries) {
        const MadeEntry* e = find_entry(entries, s.name);
        const Kind& kind = kind_for(s.kind);
        if (e == nullptr) {
            const bool known =
                std::any_of(reported.begin(), reported.end(),
                            [&](const std::string& n) { return names_equal(n.c_str(), s.name); });
            // An entry already reported as unreadable is not reported again as missing.
            if (known) continue;
            report.error(s.name, std::string("the show opens this entry (") + s.role +
                                     ") and it is missing, so the show would end there; add it "
                                     "to the manifest: " +
                                     pack_advice(kind));
            continue;
        }
        std::vector<ViewFile> views;
        std::string why;
        // The kind's view must read the bytes as that kind; on failure no further check of the
        // entry runs.
        if (kind.view != nullptr && !kind.view(e->name, e->converted.bytes, nullptr, views, why)) {
            report.error(e->name,
                         why + "; the show reads it as a " + kind.name + ": " + pack_advice(kind));
            continue;
        }
        if (s.kind == EntryKind::sprites && std::string(s.name) == entry::button_sprites)
            check_sprites(*e, report);
        // The font is loaded here, before the texts are checked below; if several font-kind
        // entries are listed, the last one loaded is used.
        if (s.kind == EntryKind::font) {
            IMEMFILE stream(e->converted.bytes);
            font = std::make_unique<Font>(stream);
        }
    }
    for (const MadeEntry& e : entries)
        if (!is_show_entry(e.name))
            report.warning(e.name, "the show never opens this entry; check its name against "
                                   "the show's list (docs/authoring.md), or leave it out");
    check_colours(entries, report);
    // Texts come last so the font is loaded whatever the list's order.
    for (const ShowEntry& s : show_entries) {
        if (s.kind != EntryKind::text) continue;
        if (const MadeEntry* e = find_entry(entries, s.name))
            check_text(*e, font.get(), entry::font, report);
    }
}

// Resets the clock and VGA state and starts the sound kit in headless mode, so the timing starts
// from zero; every path after sound_init closes the kit again.
void check_music(const std::string& module_path, CheckReport& report) {
    platform::reset_clock();
    platform::reset_vga();
    platform::sound_configure(platform::SoundHostMode::headless, nullptr);
    platform::sound_set_defaults();
    platform::sound_init();
    platform::SoundModule* module = nullptr;
    const int code = platform::sound_load_module(module_path.c_str(), &module);
    if (code != 0) {
        report.error(module_path, std::string(platform::sound_error_text(code)) +
                                      "; the show would end at start-up with \"MIDAS Error\"; "
                                      "give it a Scream Tracker 3 module (S3M)");
        platform::sound_close();
        return;
    }
    // The song loads, so its file is of a size the kit reads whole.
    Bytes song;
    std::string unread;
    // When the file cannot be read, cut stays empty and this check passes.
    const std::string cut =
        read_file(module_path, song, unread) ? s3m::cut_off_parts(song.data(), song.size()) : "";
    if (!cut.empty()) {
        // Its music points would still come, at the whole song's times.
        report.error(module_path, "the file is cut short: its " + std::to_string(song.size()) +
                                      " bytes end before " + cut +
                                      ", which the show would play as silence; copy or save the "
                                      "whole song again");
        // Freed before the kit is closed, on this path and at the end.
        platform::sound_free_module(module);
        platform::sound_close();
        return;
    }
    {
        // The opening as the show runs it: mode 13h's retraces, the song
        // playing from time 0, each slide's fades as show_slide does them
        // (the colours do not matter, only the retraces they wait for), and
        // the show's own music wait.
        Screen screen(show_screen::width, show_screen::height);
        platform::SoundPlayHandle handle = 0;
        // Playing from position 0 and handing the handle to the music code lets
        // wait_music_or_give_up follow this playback.
        platform::sound_play_module(module, 0, &handle);
        music_set_play_handle(handle);
        Palette work, target;
        int slide = 0;
        // Reached points go into the notes with the time they came; an unreached point is an error
        // naming the time at which the wait gave up.
        auto wait = [&](const SlideRow& row, const std::string& then) {
            const std::string point =
                "position " + std::to_string(row.position) + " row " + std::to_string(row.row);
            if (wait_music_or_give_up(row.position, row.row)) {
                report.notes.push_back(module_path + ": " + point + " at " +
                                       seconds(platform::now()) + ": " + then);
            } else {
                report.error(module_path,
                             "the song never reaches " + point + ", where " + then +
                                 ": that wait would hang (the show gives up after a whole pass "
                                 "of the song, at " +
                                 seconds(platform::now()) +
                                 "); make the song reach it before it loops back");
            }
        };
        // A slide fades in from black; with a fade_out of 0 it neither waits nor fades out.
        // Otherwise it waits for its music point and fades to black. Any other row only waits for
        // its point.
        for (int i = 0; i < opening_rows; ++i) {
            const SlideRow& row = opening[i];
            if (row.kind == SlideRow::slide) {
                ++slide;
                // Black is set and uploaded so each fade-in starts from black.
                work.set_all(0);
                work.upload_all();
                work.fade(screen, target, 0, 255, row.fade_in);
                if (row.fade_out == 0) continue;
                wait(row, "slide " + std::to_string(slide) + " (" + row.picture + ") fades out");
                work.set_all(0);
                target.fade(screen, work, 0, 255, row.fade_out);
            } else {
                wait(row, i + 1 < opening_rows
                              ? "the opening goes on to slide " + std::to_string(slide + 1)
                              : std::string("the menu comes"));
            }
        }
        // Stopped before the module is freed below.
        platform::sound_stop_module(module);
    }
    platform::sound_free_module(module);
    platform::sound_close();
}

} // namespace qvtools
