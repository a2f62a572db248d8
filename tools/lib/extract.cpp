#include "tools/lib/extract.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "tools/lib/entry_reading.h"
#include "tools/lib/png_views.h"

namespace qvtools {

namespace {

// Entries larger than this are extracted as files but not viewed.
constexpr std::uint32_t most_view_bytes = 16u << 20;

// Why an entry name may not become a file name inside the folder, or null.
const char* unsafe_name(const char* name) {
    if (name[0] == '\0') return "empty name";
    if (std::strcmp(name, ".") == 0) return "name of the folder itself";
    if (std::strchr(name, '/') != nullptr || std::strchr(name, '\\') != nullptr)
        return "name holds a path separator";
    if (std::strstr(name, "..") != nullptr) return "name holds '..'";
    return nullptr;
}

// Opens dir/name for writing without following a link planted there.
int create_in(const std::string& dir, const std::string& name) {
    const std::string target = dir + "/" + name;
    return ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
}

bool write_bytes_in(const std::string& dir, const std::string& name,
                    const std::vector<std::uint8_t>& bytes, std::string& error) {
    int fd = create_in(dir, name);
    if (fd < 0) {
        error = "cannot write '" + dir + "/" + name + "': " + std::strerror(errno);
        return false;
    }
    FdSink sink(fd);
    bool ok = bytes.empty() || sink.put(bytes.data(), std::uint32_t(bytes.size()));
    const int saved = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        error = "cannot write '" + dir + "/" + name + "': " + std::strerror(saved);
        std::remove((dir + "/" + name).c_str());
    }
    return ok;
}

// The PNG writer opens its file by name; it gets a fresh file of our own
// making (mkstemp never follows a link), which then takes the final name:
// rename replaces a link there instead of writing through it.
bool write_png_in(const std::string& dir, const std::string& name, const platform::IndexedPng& png,
                  std::string& error) {
    std::string temp = dir + "/.qvres-view.XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = "cannot write in '" + dir + "': " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    const std::string target = dir + "/" + name;
    if (!platform::write_indexed_png(temp, png, error)) {
        std::remove(temp.c_str());
        return false;
    }
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        error = "cannot write '" + target + "': " + std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

bool ends_with(const std::string& s, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    if (s.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        char c = s[s.size() - n + i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

class Extractor {
  public:
    Extractor(const IRESFILE& archive, const std::string& dir, ExtractReport& report)
        : archive_(archive), dir_(dir), report_(report) {}

    void entry(std::uint32_t i, bool views) {
        const char* name = archive_.directory[i].name;
        const char* why = unsafe_name(name);
        if (why == nullptr && archive_.find(name) != i)
            why = "an earlier entry has the same name, and only that one is ever read";
        if (why != nullptr) {
            problem("refusing entry " + std::to_string(i) + " '" + shown(name) + "': " + why);
            return;
        }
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
        if (result == Inflated::good && !closed) result = Inflated::write_failed;
        if (result != Inflated::good) {
            problem(describe(archive_, i, result, produced));
            std::error_code ec;
            std::filesystem::remove(dir_ + "/" + name, ec);
            return;
        }
        ++report_.entries_written;
        if (views && viewable(name))
            problem("entry '" + shown(name) + "' is too large to view (" +
                    std::to_string(archive_.directory[i].size) + " bytes)");
    }

  private:
    static bool viewable(const std::string& name) {
        return ends_with(name, ".raw") || ends_with(name, ".pal") || ends_with(name, ".spc") ||
               ends_with(name, ".fnt") || ends_with(name, ".spr");
    }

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
        const std::string pal_name = name.substr(0, name.size() - 4) + ".pal";
        const std::int64_t at = archive_.find(pal_name.c_str());
        if (at < 0 || archive_.directory[at].size > most_view_bytes) return false;
        VectorSink sink;
        std::uint64_t produced = 0;
        if (inflate_entry(archive_, std::uint32_t(at), sink, produced) != Inflated::good)
            return false;
        pal = std::move(sink.bytes);
        return true;
    }

    // Writes one view unless its name is an entry's own (extracting must not
    // overwrite an entry's file).
    void write_view(const std::string& file, const platform::IndexedPng& png) {
        if (archive_.find(file.c_str()) >= 0) {
            problem("no view '" + shown(file.c_str()) + "': an entry has that name");
            return;
        }
        std::string error;
        if (write_png_in(dir_, file, png, error)) {
            ++report_.views_written;
        } else {
            problem(error);
        }
    }

    void view(std::uint32_t i, const std::vector<std::uint8_t>& bytes) {
        const std::string name = archive_.directory[i].name;
        std::vector<std::uint8_t> pal;
        const std::vector<std::uint8_t>* colours = nullptr;
        if (!ends_with(name, ".pal") && companion_pal(name, pal)) colours = &pal;
        std::string error;
        platform::IndexedPng png;
        bool ok = true;
        if (ends_with(name, ".raw") || ends_with(name, ".pal") || ends_with(name, ".spr")) {
            ok = ends_with(name, ".raw")   ? picture_view(bytes, colours, png, error)
                 : ends_with(name, ".pal") ? palette_view(bytes, png, error)
                                           : logo_view(bytes, colours, png, error);
            if (ok) write_view(name + ".png", png);
        } else if (ends_with(name, ".spc")) {
            std::vector<platform::IndexedPng> sprites;
            ok = sprite_views(bytes, colours, sprites, error);
            for (std::size_t n = 0; ok && n < sprites.size(); ++n) {
                const std::string file = name + "." + std::to_string(n) + ".png";
                if (sprites[n].width == 0 || sprites[n].height == 0) {
                    problem("no view '" + shown(file.c_str()) + "': sprite " + std::to_string(n) +
                            " is empty");
                } else {
                    write_view(file, sprites[n]);
                }
            }
        } else if (ends_with(name, ".fnt")) {
            std::string source;
            ok = font_view(bytes, colours, name + ".png", png, source, error);
            if (ok) {
                write_view(name + ".png", png);
                const std::string file = name + ".font";
                if (source.empty()) {
                    problem("no '" + shown(file.c_str()) +
                            "': the font's character map cannot be written as a source");
                } else if (archive_.find(file.c_str()) >= 0) {
                    problem("no view '" + shown(file.c_str()) + "': an entry has that name");
                } else if (!write_bytes_in(dir_, file,
                                           std::vector<std::uint8_t>(source.begin(), source.end()),
                                           error)) {
                    problem(error);
                }
            }
        }
        if (!ok) problem("no view of entry '" + shown(name.c_str()) + "': " + error);
    }

    const IRESFILE& archive_;
    const std::string& dir_;
    ExtractReport& report_;
};

} // namespace

bool extract_archive(const IRESFILE& archive, const std::string& dir, const ExtractOptions& options,
                     ExtractReport& report) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        report.problems.push_back("cannot create '" + dir + "': " + ec.message());
        return false;
    }
    Extractor extractor(archive, dir, report);
    for (std::uint32_t i = 0; i < archive.count; ++i)
        extractor.entry(i, options.png_views);
    return report.problems.empty();
}

} // namespace qvtools
