// `qvres check`: whether an archive (or the entries a manifest makes) and a
// song can run the show, judged by the show's own tables (show/show_content.h)
// and its own readers.  Each finding is one line,
//
//     ENTRY[:LINE]: error|warning: what, and what to do
//
// An error is something the show cannot run with (a missing entry, an entry
// whose bytes do not hold its layout, a sprite set without the cursor, a
// music point the song never reaches); a warning is something it shows
// wrongly (a text line wider than the viewer's box or cut at 80 characters,
// a blank line lost, a tab byte, a byte the font has no glyph for, an entry
// the show never opens).
#pragma once

#include <string>
#include <vector>

#include "res/resource_file.h"
#include "tools/lib/manifest.h"

namespace qvtools {

struct Finding {
    std::string where; // ENTRY, or ENTRY:LINE
    bool error;
    std::string what;
};

struct CheckReport {
    std::vector<Finding> findings;
    // What was measured, for people: a text's pages, the time of each music point.
    std::vector<std::string> notes;

    int errors() const;
    int warnings() const;
    void error(std::string where, std::string what);
    void warning(std::string where, std::string what);
};

// "ENTRY[:LINE]: error|warning: what"
std::string describe(const Finding& finding);

// The report as `qvres check` prints it: the notes, the findings, and a
// last line that counts them ("qvres check: 1 error, 0 warnings").
std::string report_text(const CheckReport& report);

// What `qvres pack` says after packing `archive`, one finding a line: every
// warning, and when the show could not run it at all, its first errors and a
// line that counts them (check names them all).
std::string pack_findings(const CheckReport& report, const std::string& archive);

// The entries as the show would read them: every entry the show opens is
// there and holds its kind's layout, the button sprites hold 0 to 10 with a
// cursor that fits, the logo fits, the texts suit the viewer and the
// archive's own font; and nothing else is there.  For names equal with A-Z
// folded, only the first counts, as in the show.  The names in `reported`
// could not be made and are already findings of their own.
void check_entries(const std::vector<MadeEntry>& entries, CheckReport& report,
                   const std::vector<std::string>& reported = {});

// Reads every entry of an archive for check_entries; an entry that does not
// inflate to its size (its name goes to `unreadable`), or that an earlier one
// of the same name hides, is a finding instead.
std::vector<MadeEntry> archive_entries(const IRESFILE& archive, CheckReport& report,
                                       std::vector<std::string>& unreadable);

// Loads the song as the show's sound kit does and runs the opening's fades
// and music waits against it in the emulated machine's time, as the headless
// show runs them: the time each point is reached is a note, a point the song
// never reaches an error naming the wait.  A song whose file is cut short,
// its patterns or samples past the end, is an error (and its points are not
// timed).  Uses the process's emulated machine and sound kit, with nothing
// else running: each call sets them up afresh and closes them.
void check_music(const std::string& module_path, CheckReport& report);

} // namespace qvtools
