/*
 * Turns a font source text and its indexed sheet into .fnt bytes, and writes such a text back from
 * a font's character map. parse_font_source checks each keyword line and collects a FontSource.
 * font_from_sheet cuts one cell per listed character from the sheet and hands the bitmaps to
 * font_bytes. font_from_source_file chains reading, parsing, loading the sheet relative to the
 * source and building, and puts the file name in front of each error. font_source_text goes the
 * other way, grouping runs of consecutive character codes into chars lines.
 */
#include "tools/lib/font_source.h"

#include <sstream>

#include "gfx/bitmap.h"
#include "gfx/font.h"
#include "tools/lib/manifest.h"

namespace qvtools {

namespace {

constexpr int most_glyphs = 255; // glyph number 255 means "no glyph"

// A decimal number from lo to hi, nothing else in the word.
bool number(const std::string& word, long lo, long hi, long& out) {
    // Anything over 9 digits is refused before summing, which keeps v below 10^9 so the long
    // cannot overflow; leading zeros are accepted, so "007" reads as 7.
    if (word.empty() || word.size() > 9) return false;
    long v = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < lo || v > hi) return false;
    out = v;
    return true;
}

} // namespace

bool parse_font_source(const std::string& text, FontSource& out, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int line_number = 0;
    bool seen_sheet = false, seen_cell = false, seen_columns = false, seen_space = false;
    // Tracks codes across every chars line, so a code repeated in a later, separate range is still
    // caught.
    bool used[256] = {};
    // Reset first, so fields from an earlier parse never survive into this result.
    out = FontSource{};
    while (std::getline(lines, line)) {
        ++line_number;
        const std::vector<std::string> words = line_words(line);
        if (words.empty()) continue;
        // Every error from here on starts with the line number, the "LINE: reason" form that
        // font_from_source_file recognises by its leading digit.
        const std::string at = std::to_string(line_number) + ": ";
        const std::string& key = words[0];
        // The line must have exactly `values` words after the keyword; too few and too many both
        // fail with the expected form.
        auto expect = [&](std::size_t values, const char* form) {
            if (words.size() == values + 1) return true;
            error = at + "expected '" + form + "'";
            return false;
        };
        // Sets the flag the first time and returns true; a second line with the same keyword
        // fails.
        auto once = [&](bool& seen) {
            if (!seen) return seen = true;
            error = at + "a second '" + key + "' line";
            return false;
        };
        long a = 0, b = 0;
        if (key == "sheet") {
            if (!expect(1, "sheet FILE.png") || !once(seen_sheet)) return false;
            out.sheet = words[1];
            out.sheet_line = line_number;
        } else if (key == "cell") {
            if (!expect(2, "cell WIDTH HEIGHT") || !once(seen_cell)) return false;
            // Width stops at 255 because an advance is one byte; "cell 8 12" gives 8-pixel-wide,
            // 12-pixel-high cells.
            if (!number(words[1], 1, 255, a) || !number(words[2], 1, 65535, b)) {
                error = at + "cell width must be 1 to 255 and height 1 to 65535, found '" +
                        words[1] + " " + words[2] + "'";
                return false;
            }
            out.cell_width = int(a);
            out.cell_height = int(b);
        } else if (key == "columns") {
            if (!expect(1, "columns COUNT") || !once(seen_columns)) return false;
            if (!number(words[1], 1, 65535, a)) {
                error = at + "columns must be 1 to 65535, found '" + words[1] + "'";
                return false;
            }
            out.columns = int(a);
        } else if (key == "chars") {
            if (!expect(2, "chars FIRST LAST")) return false;
            // Both codes must be 0 to 255 and the first not above the last; "chars 65 65" lists
            // the single character 65.
            if (!number(words[1], 0, 255, a) || !number(words[2], 0, 255, b) || a > b) {
                error = at +
                        "expected two character codes 0 to 255, the first not above the "
                        "last, found '" +
                        words[1] + " " + words[2] + "'";
                return false;
            }
            // Codes are appended in order, so a glyph's number is its position in `characters`,
            // counted across all chars lines.
            for (long c = a; c <= b; ++c) {
                if (used[c]) {
                    error = at + "character " + std::to_string(c) + " is already listed";
                    return false;
                }
                used[c] = true;
                out.characters += char(c);
            }
            // Checked after the whole range is added, so "chars 0 255" (256 codes) fails as one
            // line.
            if (int(out.characters.size()) > most_glyphs) {
                error = at + "more than " + std::to_string(most_glyphs) + " characters";
                return false;
            }
        } else if (key == "space") {
            if (!expect(1, "space WIDTH") || !once(seen_space)) return false;
            if (!number(words[1], 0, 255, a)) {
                error = at + "space width must be 0 to 255, found '" + words[1] + "'";
                return false;
            }
            out.space_width = int(a);
        } else {
            error = at + "unknown keyword '" + key + "' (known: sheet cell columns chars space)";
            return false;
        }
    }
    // Missing lines are named in this fixed order, so a text without sheet or cell reports only
    // sheet. chars is judged by what was collected, not by a flag, because it may appear more than
    // once.
    const char* missing = !seen_sheet              ? "sheet"
                          : !seen_cell             ? "cell"
                          : !seen_columns          ? "columns"
                          : out.characters.empty() ? "chars"
                          : !seen_space            ? "space"
                                                   : nullptr;
    if (missing != nullptr) {
        error = std::string("no '") + missing + "' line";
        return false;
    }
    return true;
}

bool font_from_sheet(const FontSource& source, const platform::IndexedPng& sheet, Bytes& out,
                     std::string& error) {
    std::vector<Bitmap> glyphs;
    glyphs.reserve(source.characters.size());
    for (std::size_t i = 0; i < source.characters.size(); ++i) {
        // Glyph i sits in column i % columns and row i / columns; with 16 columns and 8x12 cells,
        // glyph 17 starts at (8, 12).
        const long x0 = long(i % std::size_t(source.columns)) * source.cell_width;
        const long y0 = long(i / std::size_t(source.columns)) * source.cell_height;
        // The whole cell must lie inside the sheet, not just its corner.
        if (x0 + source.cell_width > sheet.width || y0 + source.cell_height > sheet.height) {
            error = "the cell of character " +
                    std::to_string(static_cast<unsigned char>(source.characters[i])) + " (glyph " +
                    std::to_string(i) + ", at " + std::to_string(x0) + ", " + std::to_string(y0) +
                    ") lies outside the " + std::to_string(sheet.width) + "x" +
                    std::to_string(sheet.height) + " sheet";
            return false;
        }
        Bitmap glyph(std::uint16_t(source.cell_width), std::uint16_t(source.cell_height));
        // A Bitmap that came without pixel storage is reported as out of memory.
        if (!glyph.pixels) {
            error = "out of memory for glyph " + std::to_string(i);
            return false;
        }
        // Pixels are copied unchanged, so sheet index 0 stays 0 (transparent) in the glyph.
        for (int y = 0; y < source.cell_height; ++y)
            for (int x = 0; x < source.cell_width; ++x)
                glyph.pixels[std::size_t(y) * std::size_t(source.cell_width) + std::size_t(x)] =
                    sheet.pixels[std::size_t(y0 + y) * std::size_t(sheet.width) +
                                 std::size_t(x0 + x)];
        glyphs.push_back(std::move(glyph));
    }
    // The pointers are taken only after `glyphs` stops growing, so no reallocation can move the
    // bitmaps they point at.
    std::vector<const Bitmap*> pointers;
    for (const Bitmap& g : glyphs)
        pointers.push_back(&g);
    out = font_bytes(pointers, source.characters, source.space_width);
    return true;
}

bool font_from_source_file(const std::filesystem::path& path, Bytes& out, std::string& error) {
    Bytes text;
    if (!read_file(path, text, error)) return false;
    FontSource source;
    if (!parse_font_source(std::string(text.begin(), text.end()), source, error)) {
        // A parse error that starts with a digit is "LINE: reason" and joins as "FILE:LINE:
        // reason"; any other error (a missing line) becomes "FILE: reason".
        error = path.string() + (error[0] >= '0' && error[0] <= '9' ? ":" : ": ") + error;
        return false;
    }
    platform::IndexedPng sheet;
    // The sheet name is resolved against the source file's folder, not the working directory.
    if (!platform::read_indexed_png((path.parent_path() / source.sheet).string(), sheet, error)) {
        // A sheet that cannot be read is reported at the line that names it.
        error = path.string() + ":" + std::to_string(source.sheet_line) + ": sheet '" +
                source.sheet + "': " + error;
        return false;
    }
    if (!font_from_sheet(source, sheet, out, error)) {
        error = path.string() + ": " + error;
        return false;
    }
    return true;
}

std::string font_source_text(const std::string& sheet, int cell_width, int cell_height, int columns,
                             const std::uint8_t (&glyph_of)[256], int glyph_count,
                             int space_width) {
    // Characters by glyph: every glyph must be drawn for exactly one.
    std::vector<int> char_of(std::size_t(glyph_count < 0 ? 0 : glyph_count), -1);
    // Characters with no glyph, or with a glyph number at or past glyph_count, are skipped; a
    // glyph already claimed by another character makes the map impossible to write.
    for (int c = 0; c < 256; ++c) {
        const int g = glyph_of[c];
        if (g == Font::no_glyph || g >= glyph_count) continue;
        if (char_of[std::size_t(g)] >= 0) return {};
        char_of[std::size_t(g)] = c;
    }
    // With no glyphs there could be no chars line, which a source must have.
    if (char_of.empty()) return {};
    std::string text = "# rebuilt from a .fnt by qvres extract --png\n";
    text += "sheet " + sheet + "\n";
    text += "cell " + std::to_string(cell_width) + " " + std::to_string(cell_height) + "\n";
    text += "columns " + std::to_string(columns) + "\n";
    for (std::size_t g = 0; g < char_of.size();) {
        // A glyph that no character uses cannot be expressed by chars ranges.
        if (char_of[g] < 0) return {};
        std::size_t end = g + 1;
        // The run grows while each code is one above the one before; char_of {65, 66, 67, 97}
        // gives "chars 65 67" and then "chars 97 97".
        while (end < char_of.size() && char_of[end] == char_of[end - 1] + 1)
            ++end;
        text +=
            "chars " + std::to_string(char_of[g]) + " " + std::to_string(char_of[end - 1]) + "\n";
        g = end;
    }
    text += "space " + std::to_string(space_width) + "\n";
    return text;
}

} // namespace qvtools
