#include "tools/lib/manifest.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "tools/lib/conversions.h"

namespace qvtools {

namespace {

// kind `file`: the source's bytes as they are (texts, and anything already in
// its final form).
bool convert_file(const ConversionInput& in, Converted& out, std::string& error) {
    return read_file(in.sources[0], out.bytes, error);
}

const std::vector<ConversionKind> kinds = {
    {"file", 1, 1, convert_file, "the source file stored as it is"},
    {"picture", 1, 1, convert_picture, "a 320x200 indexed PNG as .raw picture bytes"},
    {"palette", 1, 1, convert_palette, "an indexed PNG's palette as a .pal (6-bit levels)"},
    {"sprites", 1, 32767, convert_sprites, "indexed PNGs as a .spc sprite set, in order"},
    {"font", 1, 1, convert_font, "a .font source (sheet, cell, columns, chars, space) as a .fnt"},
    {"logo", 1, 1, convert_logo, "an indexed PNG of colours 0-7 as the three-plane .spr logo"},
};

char fold(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string folded(std::string s) {
    for (char& c : s)
        c = fold(c);
    return s;
}

} // namespace

const std::vector<ConversionKind>& conversion_kinds() {
    return kinds;
}

const ConversionKind* find_conversion_kind(const std::string& name) {
    for (const ConversionKind& k : kinds)
        if (name == k.name) return &k;
    return nullptr;
}

bool read_file(const std::filesystem::path& path, Bytes& out, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        error = "cannot open '" + path.string() + "': " + std::strerror(errno);
        return false;
    }
    out.clear();
    std::uint8_t block[65536];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, f)) > 0)
        out.insert(out.end(), block, block + got);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        error = "cannot read '" + path.string() + "'";
        return false;
    }
    return true;
}

std::vector<std::string> line_words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream split(line);
    std::string word;
    while (split >> word) {
        if (word[0] == '#') break;
        words.push_back(word);
    }
    return words;
}

bool parse_manifest(const std::string& text, std::vector<ManifestLine>& out, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        const std::vector<std::string> words = line_words(line);
        if (words.empty()) continue;
        if (words.size() < 2) {
            error = std::to_string(number) + ": expected NAME KIND SOURCE..., found only '" +
                    words[0] + "'";
            return false;
        }
        ManifestLine entry{number, words[0], words[1], {}};
        entry.sources.assign(words.begin() + 2, words.end());
        out.push_back(std::move(entry));
    }
    return true;
}

bool pack_manifest(const std::filesystem::path& manifest, ArchiveWriter& writer,
                   std::string& error) {
    Bytes text;
    if (!read_file(manifest, text, error)) return false;
    std::vector<ManifestLine> lines;
    std::string where = manifest.string() + ":";
    if (!parse_manifest(std::string(text.begin(), text.end()), lines, error)) {
        error = where + error;
        return false;
    }
    std::filesystem::path base = manifest.parent_path();
    std::vector<std::string> seen;
    for (const ManifestLine& line : lines) {
        std::string at = where + std::to_string(line.line_number) + ": ";
        std::string bad = check_entry_name(line.name);
        if (!bad.empty()) {
            error = at + bad;
            return false;
        }
        for (const std::string& s : seen) {
            if (s == folded(line.name)) {
                error = at + "entry '" + line.name + "' is already in the archive";
                return false;
            }
        }
        seen.push_back(folded(line.name));
        const ConversionKind* kind = find_conversion_kind(line.kind);
        if (kind == nullptr) {
            error = at + "unknown kind '" + line.kind + "' (known:";
            for (const ConversionKind& k : kinds)
                error += std::string(" ") + k.name;
            error += ")";
            return false;
        }
        if (line.sources.size() < kind->min_sources || line.sources.size() > kind->max_sources) {
            error =
                at + "kind '" + line.kind + "' takes " + std::to_string(kind->min_sources) +
                (kind->max_sources != kind->min_sources ? " to " + std::to_string(kind->max_sources)
                                                        : std::string()) +
                " source(s), found " + std::to_string(line.sources.size());
            return false;
        }
        ConversionInput in{line, {}};
        for (const std::string& s : line.sources)
            in.sources.push_back(base / s);
        Converted converted;
        if (!kind->convert(in, converted, error) ||
            !writer.add(line.name, converted.bytes, converted.aux, error)) {
            error = at + error;
            return false;
        }
    }
    return true;
}

} // namespace qvtools
