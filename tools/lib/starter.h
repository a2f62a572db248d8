// `qvres new DIR`: an editable copy of the demo show to start a show from,
// its manifest with every source the manifest names (the pictures as
// indexed PNGs, the texts, the font source and its sheet, the logo) and the
// song, which packs to the demo show's archive byte for byte.
//
// The starter is what the build packs the demo show from: the manifest and
// the sources the generators draw beside it in the build's content folder,
// which the install puts in share/quorvane/starter/, beside the show's
// archive and song.  The files copied are those the manifest names
// (pack_inputs), so the manifest is the one list of them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qvtools {

struct Starter {
    std::filesystem::path manifest; // in the folder that holds the sources
    std::filesystem::path song;
};

// The starter that comes with the qvres at `executable`: installed, from its
// bin/ folder's ../share/quorvane (the starter/ folder and the song there);
// in a build tree, the build's content folder beside it and the song the
// build wrote.  False, with a line naming the places looked in, when there
// is none.
bool find_starter(const std::filesystem::path& executable, Starter& out, std::string& error);

// Copies the starter into `dir`, a folder that is missing (it is made) or
// empty: nothing is ever written over, and a folder that holds anything is
// refused.  The files written go into `written`, relative to `dir`; on a
// failure, those already written are removed again.  False with one line
// in `error` saying why.
bool write_starter(const Starter& starter, const std::filesystem::path& dir,
                   std::vector<std::filesystem::path>& written, std::string& error);

// The command: the starter of this very program written into `dir`, what
// was written and what to do next on standard output, or why not on
// standard error.  The exit status: 0, or 1 when nothing was written.
int new_show(const std::filesystem::path& dir);

} // namespace qvtools
