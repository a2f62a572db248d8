// qvres pack --watch: the archive is packed again whenever one of the files
// it is made from changes, so that a show maker sees an edit at once (with
// quorvane --watch, which starts the show again when the archive is
// replaced).
//
// The changes are the kernel's notices (platform/files/file_changes.h), as
// for quorvane --watch.
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

namespace qvtools {

// Every file a pack of `manifest` reads: the manifest itself, the sources
// its lines name and the sheet each font source names, in that order, each
// once.  A manifest or font source that cannot be read names nothing more;
// once mended it is read again.
std::vector<std::filesystem::path> pack_inputs(const std::filesystem::path& manifest);

// What the watch does, each of which says itself how it went: one whole
// pack, and a check of the song that plays beside the archive.
struct PackOnChangeWork {
    std::function<void()> pack;
    std::filesystem::path song; // the song beside the archive (module.qvr), there or not
    std::function<void()> check_song;
};

// Calls `pack`, and `check_song` when the song is there; then packs again
// each time one of pack_inputs(manifest) is written, replaced, touched or
// removed, and checks the song again each time it is: a burst of changes
// (an editor's several writes, a generator's many files) counts once,
// FileChanges::settle after its last.  The inputs are listed again after
// every pack, so a source the manifest names anew is watched too;
// `archive`, what the pack writes, is never watched, even when the manifest
// names it.  The song is no source of the archive: its change checks it and
// packs nothing, a source's change packs and checks no song.  Ends on
// SIGINT or SIGTERM, never inside a pack or a check, and returns 0 (1 when
// the kernel cannot watch).  What it does is said on standard output, what
// goes wrong on standard error.
int pack_on_change(const std::filesystem::path& manifest, const std::filesystem::path& archive,
                   const PackOnChangeWork& work);

} // namespace qvtools
