/*
 * Writes every entry of an archive as a file in a folder and, when asked, also the files each
 * entry kind's view function makes (PNGs or text). Extractor takes one entry at a time. Names
 * refused by unsafe_file_name or hidden by an earlier entry of the same name become problems. A
 * viewable entry of at most 16 MiB is inflated to memory, written, then viewed, borrowing colours
 * from a .pal of the same base name when its kind is drawn under a palette. Every other entry
 * streams straight to its file. Each failure is a line in report.problems, and extract_archive
 * returns true only when that list is empty at the end.
 */
#include "tools/lib/extract.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "tools/lib/entry_reading.h"
#include "tools/lib/file_output.h"
#include "tools/lib/kinds.h"

namespace qvtools {

namespace {

// Entries larger than this are extracted as files but not viewed.
constexpr std::uint32_t most_view_bytes = 16u << 20;

// Opens dir/name for writing without following a link planted there.
int create_in(const std::string& dir, const std::string& name) {
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link; O_TRUNC
    // empties an existing file of that name.
    const std::string target = dir + "/" + name;
    return ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                  new_file_mode);
}

bool write_bytes_in(const std::string& dir, const std::string& name,
                    const std::vector<std::uint8_t>& bytes, std::string& error) {
    int fd = create_in(dir, name);
    if (fd < 0) {
        error = "cannot write '" + dir + "/" + name + "': " + std::strerror(errno);
        return false;
    }
    FdSink sink(fd);
    // An empty vector skips put and leaves an empty file.
    bool ok = bytes.empty() || sink.put(bytes.data(), std::uint32_t(bytes.size()));
    // errno is kept before close, which may change it.
    const int saved = errno;
    // close runs even after a failed write, so the descriptor is never left open.
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        error = "cannot write '" + dir + "/" + name + "': " + std::strerror(saved);
        // A partly written file is not left behind.
        std::remove((dir + "/" + name).c_str());
    }
    return ok;
}

class Extractor {
  public:
    Extractor(const IRESFILE& archive, const std::string& dir, ExtractReport& report)
        : archive_(archive), dir_(dir), report_(report) {}

    void entry(std::uint32_t i, bool views) {
        const char* name = archive_.directory[i].name;
        const char* why = unsafe_file_name(name);
        // find gives another index when an earlier entry holds the same name: with entries 2 and 7
        // both named logo.spr, find gives 2 and entry 7 is refused.
        if (why == nullptr && archive_.find(name) != i)
            why = "an earlier entry has the same name, and only that one is ever read";
        if (why != nullptr) {
            problem("refusing entry " + std::to_string(i) + " '" + shown(name) + "': " + why);
            return;
        }
        // 16u << 20 is 16777216 bytes; larger viewable entries take the streaming path and are
        // reported as too large to view.
        const bool in_memory =
            views && viewable(name) && archive_.directory[i].size <= most_view_bytes;
        if (in_memory) {
            VectorSink sink;
            if (!inflate(i, sink)) return;
            std::string error;
            if (!write_bytes_in(dir_, name, sink.bytes, error)) {
                problem(error);
                return;
            }
            // Counted once the file is written, so a view that fails later does not undo it.
            ++report_.entries_written;
            view(i, sink.bytes);
            return;
        }
        int fd = create_in(dir_, name);
        if (fd < 0) {
            problem("cannot write '" + dir_ + "/" + name + "': " + std::strerror(errno));
            return;
        }
        FdSink sink(fd);
        std::uint64_t produced = 0;
        Inflated result = inflate_entry(archive_, i, sink, produced);
        bool closed = ::close(fd) == 0;
        // A good inflate whose close fails still counts as a failed write.
        if (result == Inflated::good && !closed) result = Inflated::write_failed;
        if (result != Inflated::good) {
            problem(describe(archive_, i, result, produced));
            std::error_code ec;
            // The partial file is removed; the error from remove is ignored, since the problem is
            // already reported.
            std::filesystem::remove(dir_ + "/" + name, ec);
            return;
        }
        ++report_.entries_written;
        // Here a viewable entry can only be one past the memory limit, because smaller ones took
        // the in-memory path.
        if (views && viewable(name))
            problem("entry '" + shown(name) + "' is too large to view (" +
                    std::to_string(archive_.directory[i].size) + " bytes)");
    }

  private:
    static bool viewable(const std::string& name) { return kind_of_entry(name).view != nullptr; }

    void problem(const std::string& line) { report_.problems.push_back(line); }

    bool inflate(std::uint32_t i, VectorSink& sink) {
        std::uint64_t produced = 0;
        Inflated result = inflate_entry(archive_, i, sink, produced);
        if (result == Inflated::good) return true;
        problem(describe(archive_, i, result, produced));
        return false;
    }

    // The bytes of the .pal that shares the entry's base name, if the archive
    // has a good one.
    bool companion_pal(const std::string& name, std::vector<std::uint8_t>& pal) {
        // The last four characters are taken as the extension: "menu1.raw" looks for "menu1.pal".
        const std::string pal_name = name.substr(0, name.size() - 4) + ".pal";
        const std::int64_t at = archive_.find(pal_name.c_str());
        // find is negative when no entry has the name.
        if (at < 0 || archive_.directory[at].size > most_view_bytes) return false;
        VectorSink sink;
        std::uint64_t produced = 0;
        // A damaged .pal gives no colours rather than a problem; the view goes ahead without them.
        if (inflate_entry(archive_, std::uint32_t(at), sink, produced) != Inflated::good)
            return false;
        pal = std::move(sink.bytes);
        return true;
    }

    // Writes each view file unless its name is an entry's own (extracting
    // must not overwrite an entry's file).
    void write_views(const std::vector<ViewFile>& files) {
        for (const ViewFile& file : files) {
            const std::string shown_name = shown(file.name.c_str());
            // `none` holds the reason the view could not be made.
            if (!file.none.empty()) {
                problem("no view '" + shown_name + "': " + file.none);
                continue;
            }
            // A view named like an entry is skipped, so it never overwrites that entry's file.
            if (archive_.find(file.name.c_str()) >= 0) {
                problem("no view '" + shown_name + "': an entry has that name");
                continue;
            }
            std::string error;
            // An empty text marks a PNG view; only PNG views are counted in views_written.
            const bool written =
                file.text.empty()
                    ? write_png_in(dir_, file.name, file.png, error)
                    : write_bytes_in(dir_, file.name,
                                     std::vector<std::uint8_t>(file.text.begin(), file.text.end()),
                                     error);
            if (!written) {
                problem(error);
            } else if (file.text.empty()) {
                ++report_.views_written;
            }
        }
    }

    void view(std::uint32_t i, const std::vector<std::uint8_t>& bytes) {
        const std::string name = archive_.directory[i].name;
        const Kind& kind = kind_of_entry(name);
        std::vector<std::uint8_t> pal;
        const std::vector<std::uint8_t>* colours = nullptr;
        // colours stays null unless the kind is drawn under a palette and a good .pal is found.
        if (kind.under_palette && companion_pal(name, pal)) colours = &pal;
        std::vector<ViewFile> files;
        std::string error;
        if (!kind.view(name, bytes, colours, files, error)) {
            problem("no view of entry '" + shown(name.c_str()) + "': " + error);
            return;
        }
        write_views(files);
    }

    const IRESFILE& archive_;
    const std::string& dir_;
    ExtractReport& report_;
};

} // namespace

bool extract_archive(const IRESFILE& archive, const std::string& dir, const ExtractOptions& options,
                     ExtractReport& report) {
    std::error_code ec;
    // An existing folder is no error: ec stays clear.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        report.problems.push_back("cannot create '" + dir + "': " + ec.message());
        return false;
    }
    Extractor extractor(archive, dir, report);
    // Entries go in index order, and a failure on one does not stop the rest.
    for (std::uint32_t i = 0; i < archive.count; ++i)
        extractor.entry(i, options.png_views);
    return report.problems.empty();
}

} // namespace qvtools
