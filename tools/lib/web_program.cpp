/*
 * Locates and reads the web program's files. find_web_program accepts a --web folder only when it
 * holds every file in web_program_files. Without one, it tries the installed data folder's web/
 * and then ../build-web/program from the executable's folder, and builds a single error line from
 * what it saw. read_web_program then reads each listed file into the map by name.
 */
#include "tools/lib/web_program.h"

#include <filesystem>

#include "platform/services/data_folder.h"
#include "tools/lib/manifest.h"

namespace qvtools {

namespace {

namespace fs = std::filesystem;

// The first file of the program that `folder` lacks, or "" when it holds them all.
std::string first_missing(const fs::path& folder) {
    // Files are checked in the list's order, so the name reported is the first in
    // web_program_files that is not a regular file.
    for (const char* name : web_program_files) {
        std::error_code ec;
        if (!fs::is_regular_file(folder / name, ec)) return name;
    }
    return "";
}

} // namespace

std::string find_web_program(const std::string& given, const std::string& executable,
                             std::string& error) {
    if (!given.empty()) {
        const std::string missing = first_missing(given);
        if (missing.empty()) return given;
        error = "--web " + given + " is not a web program: it lacks " + missing;
        return "";
    }
    std::vector<std::string> looked;
    // With no executable path, no folder is tried, and the error says only that no web program was
    // found.
    if (!executable.empty()) {
        looked.push_back(platform::installed_data_folder(executable) + "/web");
        looked.push_back(
            (fs::path(executable).parent_path().parent_path() / "build-web" / "program")
                .lexically_normal()
                .string());
    }
    std::string partial;
    for (const std::string& folder : looked) {
        const std::string missing = first_missing(folder);
        if (missing.empty()) return folder;
        std::error_code ec;
        // Only the first folder that exists but is incomplete is reported; when none exists, the
        // error lists both places looked in.
        if (partial.empty() && fs::is_directory(folder, ec)) partial = folder + " lacks " + missing;
    }
    error = "no web program to make a site with";
    if (!partial.empty()) {
        error += ": " + partial;
    } else if (!looked.empty()) {
        error += ": looked in " + looked[0] + " (the installed one) and " + looked[1] +
                 " (the web build's, scripts/web.sh --build makes it)";
    }
    error += "; give its folder with --web DIR";
    return "";
}

bool read_web_program(const std::string& folder,
                      std::map<std::string, std::vector<std::uint8_t>>& files, std::string& error) {
    // files[name] creates each entry before reading into it; after a failed read, the map keeps
    // whatever was read before it.
    for (const char* name : web_program_files)
        if (!read_file(fs::path(folder) / name, files[name], error)) return false;
    return true;
}

} // namespace qvtools
