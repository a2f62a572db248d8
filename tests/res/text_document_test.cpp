/*
 * Checks that a TextDocument built from a LineReader over a byte stream yields the lines the
 * viewer shows, and checks the pieces under it: the LineReader's end-of-data behaviour and line
 * bound, trim_right, and IMEMFILE reads. Each document is built in one go as stream, then reader,
 * then document. The stream is destroyed by the time the TextDocument constructor returns, and the
 * lines stay readable from doc.lines afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "res/dos_file.h"
#include "res/memory_stream.h"
#include "res/resource_file.h"
#include "res/text_document.h"
#include "tests/res/archive_fixture.h"

using namespace qvtest;

namespace {

// Notes its own destruction, to show who owns the stream and when it goes.
struct WatchedStream : IMEMFILE {
    // Points at a flag owned by the test, so the destructor's mark can still be read after the
    // stream is gone.
    bool* destroyed;
    WatchedStream(const std::string& text, bool* flag)
        : IMEMFILE(text.data(), static_cast<std::uint32_t>(text.size())), destroyed(flag) {}
    ~WatchedStream() override { *destroyed = true; }
};

// Copies the first count entries of doc.lines into strings, so whole documents can be compared
// with EXPECT_EQ.
std::vector<std::string> lines_of(const TextDocument& doc) {
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < doc.count; ++i)
        out.emplace_back(doc.lines[i]);
    return out;
}

// Passes the stream to the reader and the reader to the document as raw new pointers; text stays
// alive for the whole build because the document is built and read inside this call.
std::vector<std::string> document(const std::string& text) {
    TextDocument doc(
        new LineReader(new IMEMFILE(text.data(), static_cast<std::uint32_t>(text.size()))));
    return lines_of(doc);
}

struct TextCase {
    std::string text;
    std::vector<std::string> lines;
};

TEST(TextDocument, LinesAsTheViewerGetsThem) {
    const std::string l80(80, 'x'), l85 = std::string(80, 'y') + "zzzzz";
    // CRLF ends a line. Inner blank lines are kept but trailing ones are dropped, and a lone CR
    // vanishes. Lines run to at most 80 characters: l85 splits into 80 and 5, while exactly 80
    // gives no extra empty line. Trailing blanks are trimmed down to the first character, so "   "
    // becomes " ".
    const TextCase cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\nb", {"a", "b"}},
        {"a", {"a"}},
        {"", {}},
        {"a\r\n\r\n", {"a"}},
        {"a\r\n   \r\n", {"a", " "}},
        {"a\rb\r\n", {"ab"}},
        {"x\ty \t\r\n", {"x\ty"}},
        {l85 + "\r\n", {std::string(80, 'y'), "zzzzz"}},
        {l80 + "\r\n", {l80}},
        {l80 + "\r\nb\r\n", {l80, "b"}},
        {"\r\n", {}},
        {"\r\n\r\nb", {"", "", "b"}},
        {"\n\n\n", {}},
        {"  lead\r\n", {"  lead"}},
        {"\xe0\xa0 \r\n", {"\xe0\xa0"}},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(document(c.text), c.lines) << "text: " << c.text;
}

TEST(TextDocument, ALineAcrossTheBufferBoundaryComesOutWhole) {
    // The first line is 1018 bytes plus CRLF, 1020 in all, and the next line plus its CRLF is
    // `first` bytes. The straddling line therefore starts at bytes 2040 to 2044 and crosses byte
    // 2048 at each offset.
    for (std::size_t first : {1020u, 1021u, 1022u, 1023u, 1024u}) {
        std::string head(first - 2, 'h');
        std::string text = head + "\r\n" + "straddling line\r\nlast";
        std::vector<std::string> got = document(std::string(1018, 'p') + "\r\n" + text);
        // 1018 p's wrap into 80-character pieces: one pushed here, then 12 from the loop (i = 80 …
        // 960), the last being min(80, 58), so 12 × 80 + 58 = 1018.
        std::vector<std::string> want = {std::string(80, 'p')};
        for (std::size_t i = 80; i < 1018; i += 80)
            want.push_back(std::string(std::min<std::size_t>(80, 1018 - i), 'p'));
        // head is wrapped the same way; for first = 1020 it is 1018 characters and gives the same
        // 13 pieces.
        for (std::size_t i = 0; i < head.size(); i += 80)
            want.push_back(head.substr(i, 80));
        want.push_back("straddling line");
        want.push_back("last");
        EXPECT_EQ(got, want) << first;
    }
}

TEST(TextDocument, TheStreamIsGoneOnceTheDocumentIsBuilt) {
    bool destroyed = false;
    // destroyed is already true after construction, yet the lines still read back.
    TextDocument doc(new LineReader(new WatchedStream("one\r\ntwo\r\n", &destroyed)));
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(lines_of(doc), (std::vector<std::string>{"one", "two"}));
}

// The way the viewer does it: entry stream, reader, document; the entry's
// file is closed when the document stands.
TEST(TextDocument, ReadsAnArchiveEntry) {
    TempDir dir;
    qvtools::ArchiveWriter writer;
    std::string text;
    for (int i = 0; i < 400; ++i)
        text += "Line " + std::to_string(i) + " \t\r\n";
    add(writer, "features.txt", Bytes(text.begin(), text.end()));
    IRESFILE archive(write_archive(dir, writer).c_str());
    // The entry was added as "features.txt" and is opened as "FEATURES.TXT"; each stored line
    // "Line N \t" comes back trimmed to "Line N".
    TextDocument doc(new LineReader(archive.open("FEATURES.TXT")));
    ASSERT_EQ(doc.count, 400);
    EXPECT_STREQ(doc.lines[0], "Line 0");
    EXPECT_STREQ(doc.lines[399], "Line 399");
}

// A plain file of exactly one buffer reports its end only after a further
// read: the reader refills once more, gets nothing and ends.
TEST(LineReader, APlainFileOfExactlyOneBuffer) {
    TempDir dir;
    // 1022 bytes plus CRLF make 1024, one whole buffer.
    std::string text(1022, 'a');
    text += "\r\n";
    LineReader reader(new IDOSIFILE(dir.write("t.txt", text).c_str()));
    std::size_t bytes = 0;
    // has_data stays true for all 1024 bytes; afterwards last is -1 and both peek_byte and
    // get_byte give 0.
    while (reader.has_data()) {
        reader.get_byte();
        ++bytes;
    }
    EXPECT_EQ(bytes, 1024u);
    EXPECT_EQ(reader.last, -1);
    EXPECT_EQ(reader.peek_byte(), 0);
    EXPECT_EQ(reader.get_byte(), 0);
}

TEST(LineReader, ReadLineNeverWritesPastTheLineBuffer) {
    std::string text(5000, 'q');
    LineReader reader(new IMEMFILE(text.data(), 5000));
    // Eight canary bytes of 0x55 follow the line buffer; a 5000-byte line must fill only 80
    // characters plus the terminator, leaving index 81 onward untouched.
    char out[LineReader::line_length + 1 + 8];
    std::memset(out, 0x55, sizeof out);
    reader.read_line(out);
    EXPECT_EQ(std::strlen(out), 80u);
    for (std::size_t i = 81; i < sizeof out; ++i)
        EXPECT_EQ(out[i], 0x55);
}

TEST(TrimRight, NeverLooksAtTheFirstCharacter) {
    // Whitespace including \n\v\f\r is stripped from the end, but the first character is never
    // removed, and 0xA0 is not taken as a blank.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},      {" ", " "},         {"   ", " "},     {"\t\t", "\t"}, {"a \t\n\v\f\r", "a"},
        {" a ", " a"}, {"a\xa0", "a\xa0"}, {"x\ty", "x\ty"},
    };
    for (const auto& [in, want] : cases) {
        char line[TextDocument::line_size] = {};
        std::strcpy(line, in.c_str());
        EXPECT_EQ(trim_right(line), line);
        EXPECT_EQ(std::string(line), want) << "in: '" << in << "'";
    }
}

TEST(MemoryStream, DeliversItsBytesThenNothing) {
    IMEMFILE s(std::vector<std::uint8_t>{1, 2, 3, 4, 5});
    std::uint8_t b[4];
    EXPECT_EQ(s.read(b, 3), 3u);
    EXPECT_FALSE(s.at_end());
    // Only 2 of the 5 bytes remain, so b receives 4 and 5.
    EXPECT_EQ(s.read(b, 4), 2u);
    EXPECT_EQ(b[1], 5);
    EXPECT_TRUE(s.at_end());
    EXPECT_EQ(s.read(b, 4), 0u);
    IMEMFILE closed(std::vector<std::uint8_t>{1, 2});
    // After close, reads give 0 and at_end is true even though bytes were never read.
    closed.close();
    EXPECT_EQ(closed.read(b, 4), 0u);
    EXPECT_TRUE(closed.at_end());
}

} // namespace
