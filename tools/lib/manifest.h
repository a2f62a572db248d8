// The pack manifest: one archive entry a line,
//
//     # comment (a '#' that starts a word runs to the end of the line)
//     NAME  KIND  SOURCE...
//
// words separated by spaces or tabs, no white space inside a word.  NAME is
// the entry name (1-14 bytes), KIND one of conversion_kinds(), SOURCE the
// files it is made from, relative to the manifest's folder.  Entries go into
// the archive in manifest order; two names equal without regard to case are
// refused, since the reader could never reach the second.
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
};

// Makes an entry's bytes from its sources; false with the reason in error.
using Convert = bool (*)(const ConversionInput& in, Converted& out, std::string& error);

struct ConversionKind {
    const char* name;
    std::size_t min_sources;
    std::size_t max_sources;
    Convert convert;
    const char* summary; // one line for --help
};

// Every kind a manifest may name.  A new kind is one function and one row of
// this table (manifest.cpp).
const std::vector<ConversionKind>& conversion_kinds();
const ConversionKind* find_conversion_kind(const std::string& name);

// Reads a whole file; false with the reason in error.
bool read_file(const std::filesystem::path& path, Bytes& out, std::string& error);

// Splits manifest text into lines.  Errors read "LINE: reason".
// The words of one line of a manifest or a font source: separated by spaces
// or tabs, up to a word that starts with '#'.
std::vector<std::string> line_words(const std::string& line);

bool parse_manifest(const std::string& text, std::vector<ManifestLine>& out, std::string& error);

// Reads the manifest, converts every line and adds it to writer.  Errors read
// "MANIFEST:LINE: reason".
bool pack_manifest(const std::filesystem::path& manifest, ArchiveWriter& writer,
                   std::string& error);

} // namespace qvtools
