/*
 * Turns a pack manifest into made entries. The file is read whole and split into lines of words; a
 * line with fewer than two words stops the parse. Each parsed line is then checked in turn: its
 * name, then its kind, then whether the name's extension fits that kind, then its number of
 * sources. Only after all of these does the kind's convert run on sources resolved against the
 * manifest's folder. A bad line adds a problem and the next line is still tried, so one run
 * reports every line that cannot be made.
 */
#include "tools/lib/manifest.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "res/resource_file.h"
#include "tools/lib/entry_reading.h"
#include "tools/lib/kinds.h"

namespace qvtools {

namespace {

// Why this line's name cannot go into an archive that the show and extract
// both use, or an empty string.  `earlier` holds the lines before it.
std::string check_name(const ManifestLine& line, const std::vector<const ManifestLine*>& earlier) {
    // The extract test runs before check_entry_name, so a name that extract would refuse is
    // reported with extract's reason.
    if (const char* why = line.name.empty() ? nullptr : unsafe_file_name(line.name.c_str()))
        return "entry name '" + line.name + "': " + why +
               ", which qvres extract refuses; give the entry a plain file name";
    std::string bad = check_entry_name(line.name);
    if (!bad.empty()) return bad;
    // Compares against every earlier line, including lines that were themselves refused, and names
    // the first line that used the name.
    for (const ManifestLine* e : earlier)
        if (names_equal(e->name.c_str(), line.name.c_str()))
            return "entry '" + line.name + "' is already in the archive (line " +
                   std::to_string(e->line_number) +
                   "); names are equal whatever the case of A-Z, and the show reads only the "
                   "first";
    return {};
}

// Why this kind does not fit the line's name, or an empty string: the show
// reads an entry by its name's extension.
std::string check_kind(const ManifestLine& line, const Kind& kind) {
    const Kind& named = kind_of_entry(line.name);
    // Kinds are compared by address: the line fits only when its name's extension leads to the
    // very Kind object the line names.
    if (&named == &kind) return {};
    const std::string entry = "entry '" + line.name + "'";
    // The kind picked by the name has no extension of its own, so the line's kind needs a name
    // ending in its extension.
    if (named.extension == nullptr)
        return entry + " has kind '" + kind.name + "', whose entry names end in " + kind.extension +
               "; name it so, or give it kind '" + named.name + "'";
    return entry + " ends in " + named.extension + ", which is kind '" + named.name + "', not '" +
           kind.name + "'; give it kind '" + named.name + "', or " +
           (kind.extension ? std::string("a name ending in ") + kind.extension
                           : std::string("a name that does not end in ") + named.extension);
}

std::string sources_wanted(const Kind& kind, std::size_t found) {
    // With min_sources 1, max_sources 3 and 0 sources this gives "kind 'x' takes 1 to 3 source(s),
    // found 0"; when min equals max the " to ..." part is left out.
    return "kind '" + std::string(kind.name) + "' takes " + std::to_string(kind.min_sources) +
           (kind.max_sources != kind.min_sources ? " to " + std::to_string(kind.max_sources)
                                                 : std::string()) +
           " source(s), found " + std::to_string(found);
}

} // namespace

bool read_file(const std::filesystem::path& path, Bytes& out, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        error = "cannot open '" + path.string() + "': " + std::strerror(errno);
        return false;
    }
    out.clear();
    std::uint8_t block[65536];
    std::size_t got;
    // fread returns 0 both at end of file and on a read error, so ferror afterwards tells the two
    // apart.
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
        // A word from >> is never empty, so word[0] exists; only a word starting with '#' ends the
        // line, and "a#b" stays a word.
        if (word[0] == '#') break;
        words.push_back(word);
    }
    return words;
}

bool parse_manifest(const std::string& text, std::vector<ManifestLine>& out,
                    ManifestProblem& problem) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        const std::vector<std::string> words = line_words(line);
        if (words.empty()) continue;
        // Lines parsed before the bad one stay in out.
        if (words.size() < 2) {
            problem = {number, "expected NAME KIND SOURCE..., found only '" + words[0] + "'",
                       words[0]};
            return false;
        }
        ManifestLine entry{number, words[0], words[1], {}};
        entry.sources.assign(words.begin() + 2, words.end());
        out.push_back(std::move(entry));
    }
    return true;
}

bool make_manifest_entries(const std::filesystem::path& manifest, std::vector<MadeEntry>& out,
                           std::vector<ManifestProblem>& problems) {
    // Problems may already hold earlier entries; success means none were added by this call.
    const std::size_t problems_before = problems.size();
    Bytes text;
    std::string error;
    if (!read_file(manifest, text, error)) {
        // -1 marks the file itself; the error already names it, so describe prints the reason
        // alone.
        problems.push_back({-1, error, {}});
        return false;
    }
    std::vector<ManifestLine> lines;
    ManifestProblem bad_line;
    if (!parse_manifest(std::string(text.begin(), text.end()), lines, bad_line)) {
        problems.push_back(bad_line);
        return false;
    }
    if (lines.empty()) {
        problems.push_back({0,
                            "the manifest names no entry; write one line NAME KIND SOURCE... for "
                            "each entry of the archive",
                            {}});
        return false;
    }
    const std::filesystem::path base = manifest.parent_path();
    std::vector<const ManifestLine*> earlier;
    for (const ManifestLine& line : lines) {
        auto refuse = [&](std::string reason) {
            problems.push_back({line.line_number, std::move(reason), line.name});
        };
        std::string bad = check_name(line, earlier);
        // Pushed whether or not the check passed, so a refused name still blocks its later
        // duplicates.
        earlier.push_back(&line);
        if (!bad.empty()) {
            refuse(bad);
            continue;
        }
        const Kind* kind = kind_named(line.kind);
        if (kind == nullptr) {
            std::string known;
            for (const Kind& k : kinds())
                known += std::string(" ") + k.name;
            refuse("unknown kind '" + line.kind + "' (known:" + known + ")");
            continue;
        }
        bad = check_kind(line, *kind);
        if (!bad.empty()) {
            refuse(bad);
            continue;
        }
        if (line.sources.size() < kind->min_sources || line.sources.size() > kind->max_sources) {
            refuse(sources_wanted(*kind, line.sources.size()));
            continue;
        }
        ConversionInput in{line, {}};
        // Sources are resolved against the manifest's folder for conversion, while made keeps them
        // as written for reporting.
        for (const std::string& s : line.sources)
            in.sources.push_back(base / s);
        MadeEntry made{line.line_number, line.name, {}, line.sources};
        if (!kind->convert(in, made.converted, error)) {
            refuse(error);
            continue;
        }
        out.push_back(std::move(made));
    }
    // False when any line failed, yet out still holds the entries of the lines that could be made.
    return problems.size() == problems_before;
}

std::string describe(const std::filesystem::path& manifest, const ManifestProblem& problem) {
    if (problem.line_number < 0) return problem.reason;
    if (problem.line_number == 0) return manifest.string() + ": " + problem.reason;
    return manifest.string() + ":" + std::to_string(problem.line_number) + ": " + problem.reason;
}

} // namespace qvtools
