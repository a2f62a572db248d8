// The pack manifest: one archive entry a line,
//
//     # comment (a '#' that starts a word runs to the end of the line)
//     NAME  KIND  SOURCE...
//
// words separated by spaces or tabs, no white space inside a word.  NAME is
// the entry name (1-14 bytes, a plain file name, its extension the kind's:
// kinds.h), KIND one of kinds(), SOURCE the files it is made from, relative
// to the manifest's folder.  Entries go into the archive in manifest order;
// two names equal with A-Z folded are refused, since the show could never
// reach the second, and so is a manifest that names no entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/lib/archive_writer.h"

namespace qvtools {

struct ManifestLine {
    int line_number;
    std::string name;
    std::string kind;
    std::vector<std::string> sources; // as written
};

struct ConversionInput {
    const ManifestLine& line;
    std::vector<std::filesystem::path> sources; // resolved against the manifest's folder
};

struct Converted {
    Bytes bytes;
    std::uint32_t aux = 0;
    // An entry made from one picture (a .raw, a logo): the colours of that
    // PNG as 6-bit levels (768 bytes), and a flag for each of the 256 that
    // its pixels use; empty for other entries.  What the picture looked like
    // where it was drawn, which `qvres check` holds against the palette the
    // show shows it under.
    Bytes drawn_colours = {};
    Bytes colours_used = {};
};

// Makes an entry's bytes from its sources; false with the reason in error.
using Convert = bool (*)(const ConversionInput& in, Converted& out, std::string& error);

// Reads a whole file; false with the reason in error.
bool read_file(const std::filesystem::path& path, Bytes& out, std::string& error);

// The words of one line of a manifest or a font source: separated by spaces
// or tabs, up to a word that starts with '#'.
std::vector<std::string> line_words(const std::string& line);

// What keeps a manifest from packing: its line (0 for the whole manifest,
// -1 for its file) and why.
struct ManifestProblem {
    int line_number;
    std::string reason;
    std::string name; // the entry the line names, if it names one
};

// Splits manifest text into its lines of words; false at the first line
// that is not NAME KIND SOURCE...
bool parse_manifest(const std::string& text, std::vector<ManifestLine>& out,
                    ManifestProblem& problem);

// An entry made from a manifest line, not yet compressed.
struct MadeEntry {
    int line_number;
    std::string name;
    Converted converted;
    std::vector<std::string> sources = {}; // as the manifest line names them
};

// Reads the manifest and makes the entry of every line it can, in manifest
// order; every line that cannot be made is a problem, and so is a manifest
// that cannot be read or names no entry.  True when there is no problem.
bool make_manifest_entries(const std::filesystem::path& manifest, std::vector<MadeEntry>& out,
                           std::vector<ManifestProblem>& problems);

// "MANIFEST:LINE: reason", "MANIFEST: reason" for the whole manifest, or the
// reason alone when the file itself cannot be read (it names the file).
std::string describe(const std::filesystem::path& manifest, const ManifestProblem& problem);

} // namespace qvtools
