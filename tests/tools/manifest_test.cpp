#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "tools/lib/manifest.h"

using namespace qvtest;
using qvtools::Bytes;
using qvtools::ManifestLine;

namespace {

TEST(Manifest, ParsesWordsCommentsAndBlankLines) {
    std::vector<ManifestLine> lines;
    std::string error;
    ASSERT_TRUE(qvtools::parse_manifest("# the texts\n"
                                        "\n"
                                        "general.txt file texts/general.txt\n"
                                        "   \t\n"
                                        "  f.raw\tpicture  a.png b.png  # two sources\n"
                                        "x#y file x#y\n",
                                        lines, error))
        << error;
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].line_number, 3);
    EXPECT_EQ(lines[0].name, "general.txt");
    EXPECT_EQ(lines[0].kind, "file");
    EXPECT_EQ(lines[0].sources, std::vector<std::string>{"texts/general.txt"});
    EXPECT_EQ(lines[1].line_number, 5);
    EXPECT_EQ(lines[1].kind, "picture");
    EXPECT_EQ(lines[1].sources, (std::vector<std::string>{"a.png", "b.png"}));
    EXPECT_EQ(lines[2].name, "x#y"); // '#' inside a word is part of it
}

TEST(Manifest, ALineWithoutKindIsAnError) {
    std::vector<ManifestLine> lines;
    std::string error;
    EXPECT_FALSE(qvtools::parse_manifest("a file a\nlonely\n", lines, error));
    EXPECT_EQ(error, "2: expected NAME KIND SOURCE..., found only 'lonely'");
}

struct PackCase {
    const char* manifest;
    const char* error; // after "MANIFEST:"; empty when the pack succeeds
};

TEST(Manifest, PackRefusesWhatTheArchiveCannotHold) {
    const PackCase cases[] = {
        {"a.txt file a.txt\nB.TXT file sub/b.txt\n", ""},
        {"a.txt file a.txt\nA.TXT file a.txt\n", "2: entry 'A.TXT' is already in the archive"},
        {"a.txt png a.txt\n",
         "1: unknown kind 'png' (known: file picture palette sprites font logo)"},
        {"a.txt file\n", "1: kind 'file' takes 1 source(s), found 0"},
        {"a.txt file a.txt a.txt\n", "1: kind 'file' takes 1 source(s), found 2"},
        {"fifteen.chars.x file a.txt\n",
         "1: entry name 'fifteen.chars.x' is longer than 14 characters"},
    };
    for (const PackCase& c : cases) {
        TempDir dir;
        dir.write("a.txt", std::string("alpha\r\n"));
        std::filesystem::create_directory(dir.path() / "sub");
        dir.write("sub/b.txt", std::string("beta"));
        std::string manifest = dir.write("m.txt", std::string(c.manifest));
        qvtools::ArchiveWriter writer;
        std::string error;
        bool ok = qvtools::pack_manifest(manifest, writer, error);
        if (c.error[0] == '\0') {
            ASSERT_TRUE(ok) << error;
            ASSERT_EQ(writer.entries().size(), 2u);
            EXPECT_EQ(writer.entries()[1].name, "B.TXT");
            EXPECT_EQ(writer.entries()[1].size, 4u);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(error, manifest + ":" + c.error);
        }
    }
}

TEST(Manifest, AMissingSourceNamesItsPath) {
    TempDir dir;
    std::string manifest = dir.write("m.txt", std::string("a file gone.txt\n"));
    qvtools::ArchiveWriter writer;
    std::string error;
    EXPECT_FALSE(qvtools::pack_manifest(manifest, writer, error));
    EXPECT_EQ(error.rfind(manifest + ":1: cannot open '" + dir.file("gone.txt") + "'", 0), 0u)
        << error;
}

TEST(Manifest, EveryKindIsFoundByItsName) {
    for (const qvtools::ConversionKind& k : qvtools::conversion_kinds()) {
        EXPECT_EQ(qvtools::find_conversion_kind(k.name), &k);
        EXPECT_LE(k.min_sources, k.max_sources);
    }
    EXPECT_EQ(qvtools::find_conversion_kind("nope"), nullptr);
}

} // namespace
