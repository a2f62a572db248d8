// qvres: the resource archive tool.  It reads archives only through the
// show's own classes (IRESFILE, IZLIBFILE), so the tool and the show can
// never disagree on the format.
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "platform/keyboard.h"
#include "res/resource_file.h"
#include "res/zlib_stream.h"
#include "tools/lib/archive_writer.h"
#include "tools/lib/manifest.h"

namespace {

// Where an entry's bytes go as they inflate.
struct Sink {
    virtual ~Sink() = default;
    virtual bool put(const std::uint8_t* data, std::uint32_t n) = 0;
};

struct FdSink : Sink {
    int fd;
    explicit FdSink(int fd_) : fd(fd_) {}
    bool put(const std::uint8_t* data, std::uint32_t n) override {
        while (n > 0) {
            ssize_t w = ::write(fd, data, n);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            data += w;
            n -= static_cast<std::uint32_t>(w);
        }
        return true;
    }
};

struct NullSink : Sink {
    bool put(const std::uint8_t*, std::uint32_t) override { return true; }
};

// A name from the archive, safe to print and to parse in a listing.
std::string shown(const char* name) {
    std::string out;
    for (const char* p = name; *p != '\0'; ++p) {
        auto c = static_cast<unsigned char>(*p);
        if (c > 32 && c < 127 && c != '\\') {
            out += *p;
        } else {
            char esc[5];
            std::snprintf(esc, sizeof esc, "\\x%02x", c);
            out += esc;
        }
    }
    return out;
}

enum class Inflated { good, short_read, damaged_end, write_failed, no_stream };

// Inflates entry `index` into sink; `produced` gets the byte count.
Inflated inflate_entry(const IRESFILE& archive, std::uint32_t index, Sink& sink,
                       std::uint64_t& produced) {
    produced = 0;
    std::unique_ptr<IZLIBFILE> stream(archive.open_entry(index));
    if (!stream) return Inflated::no_stream;
    static std::uint8_t block[1 << 16];
    for (;;) {
        std::uint32_t got = stream->read(block, sizeof block);
        produced += got;
        if (got > 0 && !sink.put(block, got)) return Inflated::write_failed;
        // A short read is the end or a fault; reading on would repeat the fault.
        if (got < sizeof block) break;
    }
    if (produced != archive.directory[index].size) return Inflated::short_read;
    return stream->finish() ? Inflated::good : Inflated::damaged_end;
}

std::string describe(const IRESFILE& archive, std::uint32_t index, Inflated result,
                     std::uint64_t produced) {
    const ResEntry& e = archive.directory[index];
    std::string what = "entry '" + shown(e.name) + "'";
    switch (result) {
    case Inflated::good:
        return what + " is good";
    case Inflated::short_read:
        return what + " inflates to " + std::to_string(produced) + " of its " +
               std::to_string(e.size) + " bytes";
    case Inflated::damaged_end:
        return what + " holds more data than its " + std::to_string(e.size) +
               " bytes, or a bad checksum";
    case Inflated::write_failed:
        return what + ": cannot write its bytes: " + std::strerror(errno);
    case Inflated::no_stream:
        return what + " cannot be opened";
    }
    return what;
}

// Opens the archive for a command; null (after a line) when there is none to read.
std::unique_ptr<IRESFILE> open_archive(const std::string& path) {
    auto archive = std::make_unique<IRESFILE>(path.c_str());
    if (!archive->is_open()) {
        std::fprintf(stderr, "qvres: cannot open archive '%s': %s\n", path.c_str(),
                     std::strerror(errno));
        return nullptr;
    }
    // The archive itself has named the damage on standard error.
    if (archive->damaged) return nullptr;
    return archive;
}

int cmd_list(const std::string& path) {
    auto archive = open_archive(path);
    if (!archive) return 1;
    for (std::uint32_t i = 0; i < archive->count; ++i) {
        const ResEntry& e = archive->directory[i];
        std::printf("%-14s %10u %10u %10u %10u\n", shown(e.name).c_str(), e.size, e.packed_size,
                    e.offset, e.aux);
    }
    return 0;
}

int cmd_cat(const std::string& path, const std::string& name) {
    // The entry's bytes alone go to standard output; every message (the
    // stream's own diagnostics included) goes to standard error.
    std::fflush(stdout);
    int data = ::dup(STDOUT_FILENO);
    if (data < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        std::fprintf(stderr, "qvres: cannot set up standard output: %s\n", std::strerror(errno));
        return 1;
    }
    auto archive = open_archive(path);
    if (!archive) return 1;
    std::int64_t index = archive->find(name.c_str());
    if (index < 0) {
        archive->open(name.c_str()); // the show's own message and status
        return 1;
    }
    FdSink sink(data);
    std::uint64_t produced = 0;
    auto i = static_cast<std::uint32_t>(index);
    Inflated result = inflate_entry(*archive, i, sink, produced);
    ::close(data);
    if (result == Inflated::good) return 0;
    std::fprintf(stderr, "qvres: %s\n", describe(*archive, i, result, produced).c_str());
    return 1;
}

// Why an entry name may not become a file name inside DIR, or null.
const char* unsafe_name(const char* name) {
    if (name[0] == '\0') return "empty name";
    if (std::strcmp(name, ".") == 0) return "name of the folder itself";
    if (std::strchr(name, '/') != nullptr || std::strchr(name, '\\') != nullptr)
        return "name holds a path separator";
    if (std::strstr(name, "..") != nullptr) return "name holds '..'";
    return nullptr;
}

int cmd_extract(const std::string& path, const std::string& dir) {
    auto archive = open_archive(path);
    if (!archive) return 1;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "qvres: cannot create '%s': %s\n", dir.c_str(), ec.message().c_str());
        return 1;
    }
    int status = 0;
    std::uint32_t written = 0;
    for (std::uint32_t i = 0; i < archive->count; ++i) {
        const char* name = archive->directory[i].name;
        const char* why = unsafe_name(name);
        if (why == nullptr && archive->find(name) != i)
            why = "an earlier entry has the same name, and only that one is ever read";
        if (why != nullptr) {
            std::fprintf(stderr, "qvres: refusing entry %u '%s': %s\n", i, shown(name).c_str(),
                         why);
            status = 1;
            continue;
        }
        std::string target = dir + "/" + name;
        // Never follow a link planted in DIR to somewhere outside it.
        int fd =
            ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::fprintf(stderr, "qvres: cannot write '%s': %s\n", target.c_str(),
                         std::strerror(errno));
            status = 1;
            continue;
        }
        FdSink sink(fd);
        std::uint64_t produced = 0;
        Inflated result = inflate_entry(*archive, i, sink, produced);
        bool closed = ::close(fd) == 0;
        if (result == Inflated::good && !closed) result = Inflated::write_failed;
        if (result != Inflated::good) {
            std::fprintf(stderr, "qvres: %s\n", describe(*archive, i, result, produced).c_str());
            std::filesystem::remove(target, ec);
            status = 1;
            continue;
        }
        ++written;
    }
    std::printf("extracted %u of %u entries into %s\n", written, archive->count, dir.c_str());
    return status;
}

int cmd_verify(const std::string& path) {
    auto archive = open_archive(path);
    if (!archive) return 1;
    std::uint32_t bad = 0;
    for (std::uint32_t i = 0; i < archive->count; ++i) {
        NullSink sink;
        std::uint64_t produced = 0;
        Inflated result = inflate_entry(*archive, i, sink, produced);
        if (result != Inflated::good) {
            std::fprintf(stderr, "qvres: %s\n", describe(*archive, i, result, produced).c_str());
            ++bad;
        }
    }
    if (bad > 0) {
        std::fprintf(stderr, "qvres: %u of %u entries are bad\n", bad, archive->count);
        return 1;
    }
    std::printf("%u entries, all good\n", archive->count);
    return 0;
}

int cmd_pack(const std::string& path, const std::string& manifest) {
    qvtools::ArchiveWriter writer;
    std::string error;
    if (!qvtools::pack_manifest(manifest, writer, error) || !writer.write_file(path, error)) {
        std::fprintf(stderr, "qvres: %s\n", error.c_str());
        return 1;
    }
    std::printf("packed %zu entries into %s\n", writer.entries().size(), path.c_str());
    return 0;
}

std::string kinds_help() {
    std::string text = "Manifest: one entry a line, NAME KIND SOURCE... (sources relative to the "
                       "manifest; '#' starts a comment).\nKinds:\n";
    for (const qvtools::ConversionKind& k : qvtools::conversion_kinds())
        text += std::string("  ") + k.name + "  " + k.summary + "\n";
    return text;
}

} // namespace

int main(int argc, char** argv) {
    // A damaged entry's diagnostic waits for a key; in a tool none can come.
    platform::keyboard_set_source(false);

    CLI::App app{"qvres: list, read, check and build quorvane resource archives"};
    app.name("qvres");
    app.require_subcommand(1);
    std::string archive, name, dir, manifest;

    auto* list = app.add_subcommand("list", "One line per entry: name, size, packed size, "
                                            "offset, aux");
    list->add_option("ARCHIVE", archive, "archive file")->required();

    auto* cat = app.add_subcommand("cat", "Write an entry's bytes to standard output");
    cat->add_option("ARCHIVE", archive, "archive file")->required();
    cat->add_option("NAME", name, "entry name (case of A-Z ignored)")->required();

    auto* extract = app.add_subcommand("extract", "Write every entry as a file inside DIR");
    extract->add_option("ARCHIVE", archive, "archive file")->required();
    extract->add_option("DIR", dir, "folder to write into (created if missing)")->required();
    extract->footer("Entries whose names are empty or hold '/', '\\' or '..' are refused; "
                    "the status is then 1.");

    auto* pack = app.add_subcommand("pack", "Build an archive from a manifest");
    pack->add_option("ARCHIVE", archive, "archive file to write")->required();
    pack->add_option("MANIFEST", manifest, "manifest file")->required();
    pack->footer(kinds_help());

    auto* verify = app.add_subcommand("verify", "Check that every entry inflates to exactly "
                                                "its size (status 0), else name the bad ones "
                                                "(status 1)");
    verify->add_option("ARCHIVE", archive, "archive file")->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }

    if (list->parsed()) return cmd_list(archive);
    if (cat->parsed()) return cmd_cat(archive, name);
    if (extract->parsed()) return cmd_extract(archive, dir);
    if (pack->parsed()) return cmd_pack(archive, manifest);
    return cmd_verify(archive);
}
