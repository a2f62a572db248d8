// docs/authoring.md stays true: its tables of entries, music points and kinds
// are those the show and qvres read (show/show_content.h, tools/lib/kinds.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "show/show_content.h"
#include "tools/lib/kinds.h"
#include "tools/lib/pack_on_change.h"

namespace {

std::vector<std::string> guide_lines() {
    std::ifstream in(std::string(QV_SOURCE_DIR) + "/docs/authoring.md");
    EXPECT_TRUE(in) << "docs/authoring.md";
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string kind_word(EntryKind kind) {
    return kind == EntryKind::text ? "text" : qvtools::kind_for(kind).name;
}

// One row per entry the show opens, in its order, with its kind and role;
// and no other.
TEST(AuthoringGuide, ListsEveryEntryTheShowOpensWithItsKindAndRole) {
    const std::regex entry_row(R"(^\| `([^`]+)` \| (picture|palette|sprites|font|logo|text) \| )"
                               R"(([^|]+) \| (.+) \|$)");
    std::vector<std::string> rows;
    for (const std::string& line : guide_lines()) {
        std::smatch m;
        if (std::regex_match(line, m, entry_row)) rows.push_back(line);
    }
    ASSERT_EQ(int(rows.size()), show_entry_count);
    for (int i = 0; i < show_entry_count; ++i) {
        const ShowEntry& e = show_entries[i];
        std::smatch m;
        ASSERT_TRUE(std::regex_match(rows[std::size_t(i)], m, entry_row));
        EXPECT_EQ(m[1], e.name) << rows[std::size_t(i)];
        EXPECT_EQ(m[2], kind_word(e.kind)) << rows[std::size_t(i)];
        EXPECT_EQ(m[4], e.role) << rows[std::size_t(i)];
        const std::string size = m[3];
        if (e.kind == EntryKind::picture) {
            EXPECT_EQ(size, "64000") << e.name;
        }
        if (e.kind == EntryKind::palette) {
            EXPECT_EQ(size, "768") << e.name;
        }
    }
}

// The opening's table: each row's music point and slide, in order.
TEST(AuthoringGuide, ListsTheOpeningsMusicPointsInOrder) {
    // | row | does | fade in | then waits for | then fades out |, cells trimmed
    const std::regex opening_row(R"(^\| ([a-g]) \|([^|]*)\|([^|]*)\|([^|]*)\|([^|]*)\|$)");
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : guide_lines()) {
        std::smatch m;
        if (!std::regex_match(line, m, opening_row)) continue;
        std::vector<std::string> cells = {line};
        for (std::size_t i = 1; i < m.size(); ++i) {
            std::string cell = m[i];
            cell.erase(0, cell.find_first_not_of(' '));
            cell.erase(cell.find_last_not_of(' ') + 1);
            cells.push_back(cell);
        }
        rows.push_back(cells);
    }
    ASSERT_EQ(int(rows.size()), opening_rows);
    for (int i = 0; i < opening_rows; ++i) {
        const SlideRow& r = opening[i];
        const std::vector<std::string>& m = rows[std::size_t(i)];
        // Appended, not "(" + std::string: GCC 12 at -O3 takes that for an
        // overlapping copy (-Wrestrict).
        std::string point = "(";
        point += std::to_string(r.position) + ", " + std::to_string(r.row) + ")";
        if (r.kind == SlideRow::wait) {
            EXPECT_EQ(m[2], "wait");
            EXPECT_EQ(m[4], point);
            continue;
        }
        EXPECT_NE(m[2].find(std::string("(`") + r.picture + "`, `" + r.palette + "`)"),
                  std::string::npos)
            << m[0];
        EXPECT_EQ(m[3].rfind(std::to_string(r.fade_in) + " steps", 0), 0u) << m[0];
        if (r.fade_out != 0) {
            EXPECT_EQ(m[4], point) << m[0];
            EXPECT_EQ(m[5].rfind(std::to_string(r.fade_out) + " steps", 0), 0u) << m[0];
        } else {
            EXPECT_EQ(m[4], "no wait") << m[0];
        }
    }
}

// The manifest's kinds with their entries' extensions.
TEST(AuthoringGuide, ListsEveryKindWithItsExtension) {
    std::string guide;
    for (const std::string& line : guide_lines())
        guide += line + "\n";
    for (const qvtools::Kind& k : qvtools::kinds()) {
        const std::string row =
            std::string("| `") + k.name + "` | " +
            (k.extension ? std::string("`*") + k.extension + "`" : std::string("any other name")) +
            " |";
        EXPECT_NE(guide.find(row), std::string::npos) << row;
    }
}

// The table of what `qvres new` writes names every file the demo show's
// manifest names, as the manifest names it (a numbered run by its first and
// last), and the manifest and the song.
TEST(AuthoringGuide, ListsEveryFileOfTheStarter) {
    std::string table;
    for (const std::string& line : guide_lines())
        if (line.rfind("| `", 0) == 0 && line.find("` |") != std::string::npos)
            table += line + "\n";
    std::vector<std::string> files = {"manifest", module_file};
    for (const std::filesystem::path& p :
         qvtools::pack_inputs(std::string(QV_SOURCE_DIR) + "/content/manifest"))
        files.push_back(p.lexically_relative(std::string(QV_SOURCE_DIR) + "/content").string());
    ASSERT_GT(files.size(), 20u);
    for (std::string f : files) {
        // hilite3.png is in "`hilite0.png` ... `hilite5.png`".
        const std::regex numbered(R"((.*[a-z])[0-9](\.[a-z]+))");
        std::smatch m;
        bool in_run = std::regex_match(f, m, numbered);
        if (in_run) {
            // Appended piece by piece: GCC 12 at -O3 takes "`" + std::string
            // for an overlapping copy (-Wrestrict).
            const std::string one = m[1].str() + "[0-9]\\" + m[2].str();
            std::string run = "`";
            run += one;
            run += "` \\.\\.\\. `";
            run += one;
            run += '`';
            in_run = std::regex_search(table, std::regex(run));
        }
        EXPECT_TRUE(in_run || table.find("`" + f + "`") != std::string::npos) << f;
    }
}

} // namespace
