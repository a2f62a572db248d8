// The six menu texts as the viewer will show them: read through the line
// reader into documents, paged 13 lines at a time, every line inside the
// text area with room to spare.
//
// Widths are estimated, since the font is made elsewhere: a glyph is taken
// as 6 pixels wide (the font's glyphs run 5 to 7) and a blank as 3 or 4
// pixels, the tab unit being 16 blanks.  A line may reach x = 270, ten
// pixels short of the arrows' strip at 280.
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "res/line_reader.h"
#include "res/memory_stream.h"
#include "res/text_document.h"
#include "ui/text_viewer.h"

namespace {

constexpr int glyph_width = 6;
constexpr int right_limit = 270;
constexpr int max_width = right_limit - viewer_layout::text_x;
// A cell before a tab ends this far short of its stop, so that a glyph a
// pixel wider than estimated cannot push the column out by a whole stop.
constexpr int tab_margin = 8;

std::vector<std::uint8_t> read_text(const std::string& name) {
    std::vector<std::uint8_t> bytes;
    std::FILE* f = std::fopen((std::string(QV_CONTENT_DIR) + "/texts/" + name).c_str(), "rb");
    if (!f) return bytes;
    int c;
    while ((c = std::fgetc(f)) != EOF)
        bytes.push_back(std::uint8_t(c));
    std::fclose(f);
    return bytes;
}

std::unique_ptr<TextDocument> document_of(const std::vector<std::uint8_t>& bytes) {
    return std::make_unique<TextDocument>(new LineReader(new IMEMFILE(bytes)));
}

// The pen's travel over a line as draw_text moves it, or -1 when a tab's
// cell comes too close to its stop or a column lands on the wrong stop.
int estimated_width(const std::string& line, int space_width) {
    const int unit = 16 * space_width;
    int pen = 0, tabs = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == 't') {
            ++tabs;
            if (pen < (tabs - 1) * unit || pen > tabs * unit - tab_margin) return -1;
            pen = tabs * unit;
            ++i;
        } else {
            pen += line[i] == ' ' ? space_width : glyph_width;
        }
    }
    return pen;
}

class MenuText : public ::testing::TestWithParam<const char*> {};

TEST_P(MenuText, IsPlainDosTextWithOnlyTheTabEscape) {
    const std::vector<std::uint8_t> b = read_text(GetParam());
    ASSERT_FALSE(b.empty());
    ASSERT_GE(b.size(), 2u);
    EXPECT_EQ(b[b.size() - 2], '\r');
    EXPECT_EQ(b.back(), '\n');
    for (std::size_t i = 0; i < b.size(); ++i) {
        const std::uint8_t c = b[i];
        if (c == '\r') {
            ASSERT_TRUE(i + 1 < b.size() && b[i + 1] == '\n') << "a lone CR at " << i;
        } else if (c == '\n') {
            ASSERT_TRUE(i > 0 && b[i - 1] == '\r') << "a bare LF at " << i;
        } else if (c == '\\') {
            ASSERT_TRUE(i + 1 < b.size() && b[i + 1] == 't') << "a backslash draws nothing: " << i;
        } else {
            ASSERT_TRUE(c >= 32 && c < 127) << "byte " << int(c) << " at " << i;
        }
    }
}

TEST_P(MenuText, PagesIntoWholeSectionsThatFitTheTextArea) {
    const std::vector<std::uint8_t> bytes = read_text(GetParam());
    std::size_t physical_lines = 0;
    for (std::uint8_t c : bytes)
        physical_lines += c == '\n';
    std::unique_ptr<TextDocument> doc = document_of(bytes);

    // Every physical line comes through, the empty ones included.
    EXPECT_EQ(std::size_t(doc->count), physical_lines);
    const int pages = page_count(*doc, viewer_layout::lines_per_page);
    EXPECT_GE(pages, 3);
    EXPECT_LE(pages, 6);

    for (int p = 0; p < pages; ++p) {
        const int first = p * viewer_layout::lines_per_page;
        // A section starts at the top of its page: no page opens on a gap.
        EXPECT_GT(std::string(doc->lines[first]).size(), 0u) << "page " << p;
    }
    for (int i = 0; i < doc->count; ++i) {
        const std::string line = doc->lines[i];
        EXPECT_LT(line.size(), std::size_t(LineReader::line_length)) << line;
        EXPECT_TRUE(line.empty() || line.back() != ' ') << line;
        for (int space : {3, 4}) {
            const int w = estimated_width(line, space);
            EXPECT_GE(w, 0) << "tab columns out of line with blanks of " << space << ": " << line;
            EXPECT_LE(w, max_width) << "blanks of " << space << ": " << line;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Entries, MenuText,
                         ::testing::Values("general.txt", "competit.txt", "features.txt",
                                           "howtoget.txt", "contacts.txt", "credits.txt"),
                         [](const auto& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

TEST(TextWidthEstimate, FollowsThePenAsDrawTextMovesIt) {
    const struct {
        const char* line;
        int space, width;
    } cases[] =
        {
            {"ab", 3, 12},           {"a b", 4, 16},      {"Fax\\t0555", 3, 48 + 24},
            {"\\tx", 4, 64 + 6},     {"\\t\\tx", 3, 102}, {"Compos\\tx", 3, 54},
            {"Sleeping\\tx", 3, -1}, // 48 pixels: the tab would skip to the second stop
        };
    for (const auto& c : cases)
        EXPECT_EQ(estimated_width(c.line, c.space), c.width) << c.line;
}

} // namespace
