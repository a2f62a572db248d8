/*
 * Chooses the folder the show runs from by trying, in order, a folder given on the command line,
 * the current folder and the data folder beside the installed program, and returns the first that
 * qualifies. A given folder only has to exist; the other two must hold the archive. On failure the
 * result is empty and `error` names each folder tried.
 */
#include "platform/services/data_folder.h"

#include <filesystem>
#include <system_error>

// The data folder relative to the programs' folder, from the install layout
// the build was configured with.
#ifndef QV_DATA_FROM_BIN
#define QV_DATA_FROM_BIN "../share/quorvane"
#endif

namespace platform {

namespace {

namespace fs = std::filesystem;

// Filesystem errors, such as an unreadable or missing folder, count as not holding the archive
// instead of throwing.
bool holds(const std::string& folder, const std::string& archive) {
    std::error_code ec;
    return fs::is_regular_file(fs::path(folder) / archive, ec);
}

} // namespace

std::string installed_data_folder(const std::string& executable) {
    if (executable.empty()) return "";
    // With the default layout, "/opt/q/bin/quorvane" gives "/opt/q/bin/../share/quorvane", which
    // normalises to "/opt/q/share/quorvane".
    return (fs::path(executable).parent_path() / QV_DATA_FROM_BIN).lexically_normal().string();
}

std::string executable_path() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.string();
}

std::string find_data_folder(const DataFolderSearch& search, std::string& error) {
    if (!search.given.empty()) {
        std::error_code ec;
        if (fs::is_directory(search.given, ec)) return search.given;
        error = "--data: no such folder: " + search.given;
        return "";
    }
    if (holds(search.current, search.archive)) return search.current;
    const std::string installed = installed_data_folder(search.executable);
    if (!installed.empty() && holds(installed, search.archive)) return installed;
    error = "no show to play: " + search.archive + " is not in " +
            (search.current.empty() ? std::string("the current folder") : search.current);
    if (!installed.empty()) error += " nor in " + installed;
    error += "; give its folder with --data DIR";
    return "";
}

} // namespace platform
