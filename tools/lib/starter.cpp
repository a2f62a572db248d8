/*
 * Copies the demo show's sources into a new folder, so a user can edit and repack them.
 * find_starter looks in the installed data folder first, then beside the executable, for a
 * manifest together with its song. write_starter turns the manifest's pack inputs into paths
 * relative to the manifest's folder and refuses a target that exists and is not an empty folder.
 * It copies each file with exclusive creation, and on any failure it removes the files it wrote
 * and the folders it made. new_show runs both steps and prints the pack, check and play commands.
 */
#include "tools/lib/starter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/services/data_folder.h"
#include "show/show_content.h"
#include "tools/lib/manifest.h"
#include "tools/lib/pack_on_change.h"

namespace qvtools {

namespace {

namespace fs = std::filesystem;

// Where the install puts the starter, in the data folder
// (content/CMakeLists.txt), and where a build draws it, beside qvres.
constexpr const char* installed_starter = "starter";
// The built starter keeps its manifest under content/ beside qvres, while the song sits directly
// beside qvres; installed, the song sits in the data folder beside starter/.
constexpr const char* built_starter = "content";
constexpr const char* manifest_name = "manifest";

bool is_file(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// Writes a new file, never one that is there (O_EXCL: not through a link
// either); false with the reason.
bool write_new_file(const fs::path& path, const Bytes& bytes, std::string& error) {
    // The "x" mode makes fopen fail when the path already exists, so a file that appears after the
    // emptiness check is never written over.
    std::FILE* f = std::fopen(path.c_str(), "wbx");
    if (f == nullptr) {
        error = "cannot create '" + path.string() + "': " + std::strerror(errno);
        return false;
    }
    // Empty content skips fwrite and leaves an empty file. A failing fclose is reported too, since
    // buffered bytes may reach the file only then.
    const bool wrote =
        bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !wrote) {
        error = "cannot write '" + path.string() + "'";
        return false;
    }
    return true;
}

} // namespace

bool find_starter(const fs::path& executable, Starter& out, std::string& error) {
    const fs::path installed = platform::installed_data_folder(executable.string());
    const fs::path beside = executable.parent_path();
    const Starter places[] = {
        {installed / installed_starter / manifest_name, installed / ::module_file},
        {beside / built_starter / manifest_name, beside / ::module_file},
    };
    // The installed place wins when both have a starter; a place counts only when both the
    // manifest and the song are regular files there.
    for (const Starter& s : places) {
        if (is_file(s.manifest) && is_file(s.song)) {
            out = s;
            return true;
        }
    }
    error = "the demo show's sources are not here: neither " + places[0].manifest.string() +
            " nor " + places[1].manifest.string() + " is there with its song";
    return false;
}

bool write_starter(const Starter& starter, const fs::path& dir, std::vector<fs::path>& written,
                   std::string& error) {
    // What to copy, relative to the starter's folder: the manifest names it.
    const fs::path base = starter.manifest.parent_path().lexically_normal();
    std::vector<std::pair<fs::path, fs::path>> files; // from, to (relative)
    for (const fs::path& input : pack_inputs(starter.manifest)) {
        // lexically_relative gives an empty path for paths it cannot relate, and a leading ".."
        // for paths outside base; e.g. base /s gives pics/a.png for /s/pics/a.png but ../x for /x,
        // and both of these are refused.
        const fs::path relative = input.lexically_normal().lexically_relative(base);
        if (relative.empty() || *relative.begin() == "..") {
            error = "the starter's manifest names " + input.string() + ", outside its folder";
            return false;
        }
        if (!is_file(input)) {
            error = "the starter lacks " + input.string();
            return false;
        }
        files.emplace_back(input, relative);
    }
    // The song goes last, straight into dir under module_file's name.
    files.emplace_back(starter.song, ::module_file);

    std::error_code ec;
    // A missing dir is accepted; one that is there must be an empty folder, and an error from
    // is_empty also refuses it.
    if (fs::exists(fs::symlink_status(dir, ec))) {
        if (!fs::is_directory(dir, ec)) {
            error = dir.string() + " is there and is not a folder; name a new or empty folder";
            return false;
        }
        if (!fs::is_empty(dir, ec) || ec) {
            error = dir.string() + " holds files already; qvres new writes only into a new or "
                                   "empty folder, and writes over nothing";
            return false;
        }
    }
    std::vector<fs::path> made; // folders made here, to leave nothing on a failure
    // Before creating anything, records each missing ancestor of folder up to the first one that
    // exists, so undo removes only the folders this call made.
    const auto make_folder = [&](const fs::path& folder) {
        std::vector<fs::path> missing;
        for (fs::path f = folder; !f.empty() && !fs::exists(fs::symlink_status(f, ec));
             f = f.parent_path())
            missing.push_back(f);
        if (!fs::create_directories(folder, ec) && ec) {
            error = "cannot make the folder " + folder.string() + ": " + ec.message();
            return false;
        }
        made.insert(made.end(), missing.begin(), missing.end());
        return true;
    };
    // Removes written files newest first, then the made folders in descending path order so that
    // children come before parents; fs::remove leaves a non-empty folder in place and reports
    // through ec.
    const auto undo = [&] {
        for (auto f = written.rbegin(); f != written.rend(); ++f)
            fs::remove(dir / *f, ec);
        written.clear();
        std::sort(made.begin(), made.end(),
                  [](const fs::path& a, const fs::path& b) { return a.string() > b.string(); });
        for (const fs::path& f : made)
            fs::remove(f, ec); // only when empty
        return false;
    };
    if (!make_folder(dir)) return false;
    // Each file is read just before it is written. written grows only after a file is complete, so
    // undo never removes a file it did not create.
    for (const auto& [from, to] : files) {
        Bytes bytes;
        if (!make_folder((dir / to).parent_path()) || !read_file(from, bytes, error) ||
            !write_new_file(dir / to, bytes, error))
            return undo();
        written.push_back(to);
    }
    return true;
}

int new_show(const fs::path& dir) {
    Starter starter;
    std::string error;
    std::vector<fs::path> written;
    if (!find_starter(platform::executable_path(), starter, error) ||
        !write_starter(starter, dir, written, error)) {
        std::fprintf(stderr, "qvres: %s\n", error.c_str());
        return 1;
    }
    const std::string d = dir.string();
    // A separator is added only when dir lacks a trailing slash, e.g. "show" gives "show/" before
    // each file name, while "show/" is used as it is.
    const std::string sep = d.empty() || d.back() == '/' ? "" : "/";
    // Two written files are taken out of the count, because the message names the manifest and the
    // song separately.
    std::printf("qvres: wrote the demo show's sources into %s: %s, the %zu files it names, and "
                "the song %s\n"
                "Edit them, then pack, check and play the show:\n"
                "  qvres pack %s%s%s %s%s%s\n"
                "  qvres check %s%s%s\n"
                "  quorvane --data %s\n",
                d.c_str(), manifest_name, written.size() - 2, ::module_file, d.c_str(), sep.c_str(),
                ::archive_file, d.c_str(), sep.c_str(), manifest_name, d.c_str(), sep.c_str(),
                ::archive_file, d.c_str());
    return 0;
}

} // namespace qvtools
