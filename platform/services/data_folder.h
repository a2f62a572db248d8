// Where the show's files are found: the folder given with --data; else the
// current folder when it holds the show's archive; else the installed data
// folder, found from the program's own place (../share/quorvane from bin/),
// so that an install runs wherever its tree was put: a relocated prefix, a
// DESTDIR tree, an unpacked package.
#pragma once

#include <string>

namespace platform {

struct DataFolderSearch {
    std::string given;      // --data DIR; empty when not given
    std::string archive;    // the file that marks a show's folder (quorvane.res)
    std::string current;    // the current folder
    std::string executable; // the running program's own file; empty when unknown
};

// The folder to run the show from.  Empty, with a one-line message in `error`,
// when --data names no folder or when no folder looked in holds the archive;
// the message then names every folder looked in.
std::string find_data_folder(const DataFolderSearch& search, std::string& error);

// The data folder an installed program at `executable` reads: its bin/
// folder's ../share/quorvane, as the build's install layout places it.
std::string installed_data_folder(const std::string& executable);

// The running program's own file (through /proc/self/exe), or "".
std::string executable_path();

} // namespace platform
