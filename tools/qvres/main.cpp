// qvres: the resource archive tool.  It reads archives only through the
// show's own classes (IRESFILE, IZLIBFILE), so the tool and the show can
// never disagree on the format.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include "platform/machine/keyboard.h"
#include "platform/services/data_folder.h"
#include "res/resource_file.h"
#include "res/zlib_stream.h"
#include "show/show_content.h"
#include "tools/lib/archive_writer.h"
#include "tools/lib/check.h"
#include "tools/lib/entry_reading.h"
#include "tools/lib/extract.h"
#include "tools/lib/kinds.h"
#include "tools/lib/manifest.h"
#include "tools/lib/pack_on_change.h"
#include "tools/lib/site.h"
#include "tools/lib/starter.h"

namespace {

using namespace qvtools;

// Opens the archive for a command; null (after a line) when there is none to read.
std::unique_ptr<IRESFILE> open_archive(const std::string& path) {
    // The archive is opened through the show's own reader class, so a file that the show would
    // reject is rejected here as well.
    auto archive = std::make_unique<IRESFILE>(path.c_str());
    // errno still holds the reason the open failed, because nothing is called between the failed
    // open and the message.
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
        // The name is left-justified in 14 columns and each number is right-aligned in 10, so the
        // columns line up as long as the values fit.
        std::printf("%-14s %10u %10u %10u %10u\n", shown(e.name).c_str(), e.size, e.packed_size,
                    e.offset, e.aux);
    }
    return 0;
}

int cmd_cat(const std::string& path, const std::string& name) {
    // The entry's bytes alone go to standard output; every message (the
    // stream's own diagnostics included) goes to standard error.
    std::fflush(stdout);
    // data keeps the real standard output for the entry's bytes. Standard output is then pointed
    // at standard error, so anything the archive or the stream prints lands there. The flush
    // before this sends text already buffered to the real output, not to stderr.
    int data = ::dup(STDOUT_FILENO);
    if (data < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        std::fprintf(stderr, "qvres: cannot set up standard output: %s\n", std::strerror(errno));
        return 1;
    }
    auto archive = open_archive(path);
    if (!archive) return 1;
    std::int64_t index = archive->find(name.c_str());
    // On a miss, calling open lets the show print its own not-found message, which now goes to
    // standard error.
    if (index < 0) {
        archive->open(name.c_str()); // the show's own message and status
        return 1;
    }
    FdSink sink(data);
    std::uint64_t produced = 0;
    auto i = static_cast<std::uint32_t>(index);
    // The entry's bytes stream through the sink into the saved descriptor. produced counts the
    // bytes written, so describe can say how far inflation got before a failure.
    Inflated result = inflate_entry(*archive, i, sink, produced);
    ::close(data);
    if (result == Inflated::good) return 0;
    // The bytes already written stay on standard output, and the status is 1.
    std::fprintf(stderr, "qvres: %s\n", describe(*archive, i, result, produced).c_str());
    return 1;
}

int cmd_extract(const std::string& path, const std::string& dir, bool png_views) {
    auto archive = open_archive(path);
    if (!archive) return 1;
    ExtractReport report;
    ExtractOptions options;
    options.png_views = png_views;
    // extract_archive returns true only when every entry and view was written. Its problems go to
    // stderr and the count summary goes to stdout. Example output: "extracted 3 of 5 entries into
    // out, 2 PNG views", with status 1.
    bool all = extract_archive(*archive, dir, options, report);
    for (const std::string& line : report.problems)
        std::fprintf(stderr, "qvres: %s\n", line.c_str());
    std::printf("extracted %u of %u entries into %s", report.entries_written, archive->count,
                dir.c_str());
    if (png_views) std::printf(", %u PNG views", report.views_written);
    std::printf("\n");
    return all ? 0 : 1;
}

int cmd_verify(const std::string& path) {
    auto archive = open_archive(path);
    if (!archive) return 1;
    std::uint32_t bad = 0;
    for (std::uint32_t i = 0; i < archive->count; ++i) {
        // NullSink throws the bytes away, because only the result and the produced count matter
        // for verifying.
        NullSink sink;
        std::uint64_t produced = 0;
        Inflated result = inflate_entry(*archive, i, sink, produced);
        // A bad entry does not stop the loop, so one run names every bad entry. Example: 2
        // failures out of 10 end with "2 of 10 entries are bad" and status 1.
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

// Makes every entry of a manifest; false after one line per problem.
bool make_entries(const std::string& manifest, std::vector<MadeEntry>& entries) {
    std::vector<ManifestProblem> problems;
    // Every problem is printed, not just the first, so a single run reports the whole manifest.
    if (make_manifest_entries(manifest, entries, problems)) return true;
    for (const ManifestProblem& p : problems)
        std::fprintf(stderr, "qvres: %s\n", describe(manifest, p).c_str());
    return false;
}

int cmd_pack(const std::string& path, const std::string& manifest) {
    std::vector<MadeEntry> entries;
    // If the manifest fails, nothing is added and no file is written.
    if (!make_entries(manifest, entries)) return 1;
    ArchiveWriter writer;
    std::string error;
    for (const MadeEntry& e : entries) {
        // The first entry the writer refuses ends the pack before write_file. The message points
        // at that entry's manifest line.
        if (!writer.add(e.name, e.converted.bytes, e.converted.aux, error)) {
            std::fprintf(stderr, "qvres: %s:%d: %s\n", manifest.c_str(), e.line_number,
                         error.c_str());
            return 1;
        }
    }
    if (!writer.write_file(path, error)) {
        std::fprintf(stderr, "qvres: %s\n", error.c_str());
        return 1;
    }
    std::printf("packed %zu entries into %s\n", writer.entries().size(), path.c_str());
    // The checks run after a successful write. Their findings go to stderr and never change the
    // status, which stays 0.
    CheckReport report;
    check_entries(entries, report);
    std::fputs(pack_findings(report, path).c_str(), stderr);
    return 0;
}

// Whether the file ends with an archive directory: its last 4 bytes count
// records that fit before them.  A manifest is text, whose last bytes read
// as a count far too large.
bool looks_like_archive(const std::string& path, bool& readable) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    // readable lets the caller tell a file that cannot be opened from one that simply is not an
    // archive. errno is still set from fopen.
    readable = f != nullptr;
    if (!f) return false;
    std::uint8_t tail[4];
    bool archive = false;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long size = std::ftell(f);
        // A file shorter than 4 bytes, or one whose size or tail cannot be read, is treated as not
        // an archive and so as a manifest.
        if (size >= 4 && std::fseek(f, size - 4, SEEK_SET) == 0 && std::fread(tail, 1, 4, f) == 4) {
            // The four tail bytes are read little-endian. Only the top byte is widened before its
            // shift, because a byte shifted left by 24 can overflow an int.
            const std::uint64_t count =
                tail[0] | (tail[1] << 8) | (tail[2] << 16) | (std::uint64_t(tail[3]) << 24);
            // The file must hold count directory records plus the 4-byte count itself. Example:
            // with a count of 3, the file needs at least 3 records plus 4 bytes.
            archive = count * IRESFILE::record_size + 4 <= std::uint64_t(size);
        }
    }
    std::fclose(f);
    return archive;
}

int cmd_check(const std::string& path, std::string module_path) {
    bool readable = false;
    const bool archive_file = looks_like_archive(path, readable);
    // errno here is from the failed fopen inside looks_like_archive.
    if (!readable) {
        std::fprintf(stderr, "qvres: cannot open '%s': %s\n", path.c_str(), std::strerror(errno));
        return 1;
    }
    CheckReport report;
    std::vector<MadeEntry> entries;
    std::vector<std::string> unmade;
    if (archive_file) {
        auto archive = open_archive(path);
        if (!archive) return 1;
        // A damaged entry's stream says so on standard output; the report
        // keeps standard output to itself.
        std::fflush(stdout);
        // The same redirection as in cat, kept only while archive_entries runs. Afterwards
        // descriptor 1 is restored, so the report can go to the real standard output.
        const int report_out = ::dup(STDOUT_FILENO);
        if (report_out < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
            std::fprintf(stderr, "qvres: cannot set up standard output: %s\n",
                         std::strerror(errno));
            return 1;
        }
        // archive_entries fills in the report and the names of entries it could not read, and
        // returns the entries that can be checked.
        entries = archive_entries(*archive, report, unmade);
        std::fflush(stdout);
        ::dup2(report_out, STDOUT_FILENO);
        ::close(report_out);
    } else {
        std::vector<ManifestProblem> problems;
        // The result is ignored: here manifest problems become report errors instead of stopping
        // the run.
        make_manifest_entries(path, entries, problems);
        for (const ManifestProblem& p : problems) {
            if (p.line_number < 0) {
                std::fprintf(stderr, "qvres: %s\n", p.reason.c_str());
                return 1;
            }
            report.error(p.line_number > 0 ? path + ":" + std::to_string(p.line_number) : path,
                         p.reason);
            // Unmade names are passed on to check_entries along with the made entries.
            unmade.push_back(p.name);
        }
    }
    check_entries(entries, report, unmade);
    if (module_path.empty()) {
        // Without --module, the song file is looked for in the same folder as the checked file.
        // Because exists is given an error_code, a lookup failure counts as absent instead of
        // throwing.
        const std::filesystem::path beside =
            std::filesystem::path(path).parent_path() / ::module_file;
        std::error_code ec;
        if (std::filesystem::exists(beside, ec)) module_path = beside.string();
    }
    // A missing song only adds a note, so it never affects the status.
    if (module_path.empty())
        report.notes.push_back(std::string("no ") + ::module_file + " beside " + path +
                               ": the music points are not checked (--module names a song)");
    else
        check_music(module_path, report);

    std::fputs(report_text(report).c_str(), stdout);
    // Only errors set status 1; warnings and notes leave it at 0.
    return report.errors() > 0 ? 1 : 0;
}

std::string kinds_help() {
    std::string text = "Manifest: one entry a line, NAME KIND SOURCE... (sources relative to the "
                       "manifest; '#' starts a comment).\nKinds, and the extension of their "
                       "entries' names:\n";
    // Each kind becomes one indented line. A kind with a null extension is shown as "(any other)".
    for (const Kind& k : kinds())
        text += std::string("  ") + k.name + "  " + (k.extension ? k.extension : "(any other)") +
                "  " + k.summary + "\n";
    return text;
}

// --help-all, which the manual page is made from: each command as a
// paragraph of its own with its usage, its arguments and options, and its
// closing notes (the kinds a manifest may name, what extract refuses).
class ExpandedHelp : public CLI::Formatter {
  public:
    std::string make_subcommands(const CLI::App* app, CLI::AppFormatMode mode) const override {
        // Only --help-all expands the commands. Ordinary help keeps the library's short command
        // list.
        if (mode != CLI::AppFormatMode::All) return CLI::Formatter::make_subcommands(app, mode);
        std::string out;
        // The empty filter asks for every subcommand.
        for (const CLI::App* command : app->get_subcommands({}))
            out += make_expanded(command);
        return out;
    }

    std::string make_expanded(const CLI::App* command) const override {
        std::string usage = command->get_parent()->get_name() + " " + command->get_name();
        std::string items;
        for (const CLI::Option* o : command->get_options()) {
            // The help flags are left out of each command's usage and item list.
            if (o == command->get_help_ptr() || o == command->get_help_all_ptr()) continue;
            std::string name = o->get_name();
            // An option that takes a value shows its type name, for example "--module SONG" or
            // "--web DIR".
            if (o->nonpositional() && !o->get_type_name().empty()) name += " " + o->get_type_name();
            // Options go in brackets; positionals stand bare, giving a usage line such as "qvres
            // check FILE [--module SONG]".
            usage += o->nonpositional() ? " [" + name + "]" : " " + name;
            std::string left = "  " + name;
            // The name column is padded to at least 16 characters, with at least two spaces after
            // the name. "  ARCHIVE" (9 characters) becomes 16, while "  --module SONG" (15)
            // becomes 17.
            left.resize(std::max<std::size_t>(left.size() + 2, 16), ' ');
            items += left + o->get_description() + "\n";
        }
        std::string out = "\n" + usage + ":\n  " + command->get_description() + "\n";
        if (!items.empty()) out += "\n" + items;
        std::istringstream footer(command->get_footer());
        std::string line;
        // The footer's first line is set off by a blank line; it and any later lines are indented
        // two spaces.
        if (std::getline(footer, line)) out += "\n  " + line + "\n";
        while (std::getline(footer, line))
            out += "  " + line + "\n";
        return out;
    }
};

} // namespace

int main(int argc, char** argv) {
    // A damaged entry's diagnostic waits for a key; in a tool none can come.
    platform::keyboard_set_source(false);

    CLI::App app{"qvres: list, read, check and build quorvane resource archives"};
    app.name("qvres");
    app.formatter(std::make_shared<ExpandedHelp>());
    // Exactly one subcommand must be given. That is why the fall-through at the end can only mean
    // verify.
    app.require_subcommand(1);
    app.set_help_all_flag("--help-all", "Print the help of every command and exit");
    app.set_version_flag("--version", std::string("qvres ") + QV_VERSION);
    // These variables are shared by the subcommands. This is safe only because a single subcommand
    // is parsed; check stores its FILE in archive.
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
    bool png_views = false;
    extract->add_flag("--png", png_views,
                      "also write PNG views: NAME.raw.png (under NAME.pal, else grey), "
                      "NAME.pal.png (16x16 swatches), NAME.spc.N.png per sprite, NAME.fnt.png "
                      "(glyph sheet) with NAME.fnt.font (its source), NAME.spr.png (logo)");
    extract->footer("Entries whose names are empty or hold '/', '\\' or '..' are refused; "
                    "the status is then 1, as it is when an entry or a view cannot be written.");

    auto* pack = app.add_subcommand("pack", "Build an archive from a manifest");
    pack->add_option("ARCHIVE", archive, "archive file to write")->required();
    pack->add_option("MANIFEST", manifest, "manifest file")->required();
    bool repack = false;
    pack->add_flag("--watch", repack,
                   "pack, then pack again whenever the manifest or a file it names (a font's "
                   "sheet too) is written, replaced, touched or removed; a failed pack says why "
                   "and leaves the archive as it was, and watching goes on; Ctrl+C ends it "
                   "(status 0)");
    pack->footer(kinds_help());

    auto* check = app.add_subcommand(
        "check", "Check that an archive, or the entries a manifest makes, can run the show: "
                 "one line per finding, ENTRY[:LINE]: error|warning: what, and what to do; "
                 "status 1 on any error");
    check->add_option("FILE", archive, "archive, or manifest (checked without writing)")
        ->required();
    std::string module_path;
    check
        ->add_option("--module", module_path,
                     "a song file (an S3M module) to check and run the opening's music points "
                     "against (default: module.qvr beside FILE, when it is there)")
        ->type_name("SONG");

    auto* make_new = app.add_subcommand(
        "new", "Write an editable copy of the demo show into DIR: its manifest, every source "
               "the manifest names (pictures as PNG, texts, the font source and sheet, the "
               "logo) and the song, which pack to the demo show byte for byte");
    make_new->add_option("DIR", dir, "a new or empty folder (nothing is written over)")->required();

    auto* verify = app.add_subcommand("verify", "Check that every entry inflates to exactly "
                                                "its size (status 0), else name the bad ones "
                                                "(status 1)");
    verify->add_option("ARCHIVE", archive, "archive file")->required();

    SiteRequest site_request;
    auto* site = app.add_subcommand(
        "site", "Make a show shareable: a static site of it in the folder OUT, or one HTML file "
                "holding everything when OUT ends in .html");
    site->add_option("SHOW", site_request.show,
                     "the folder holding the show's quorvane.res and "
                     "module.qvr (checked first: an error refuses it)")
        ->required()
        ->type_name("DIR");
    site->add_option("OUT", site_request.out,
                     "folder of the site (made when missing; if it exists it may hold only an "
                     "earlier site), or a file NAME.html")
        ->required()
        ->type_name("OUT");
    site->add_option("--web", site_request.web,
                     "folder of the web program the site is made from (default: the installed "
                     "one, else the web build's build-web/program beside this build)")
        ->type_name("DIR");
    site->add_option("--title", site_request.title,
                     "the page's title and the web app's name (default: the web program's)");
    site->footer("The folder: index.html, the program, the show, a web manifest with the show's "
                 "icon and a service worker that\nkeeps the site for offline use; any static web "
                 "server can host it.  NAME.html: the page, the program, the\naudio worklet and "
                 "the show in one file, which a browser opens from disk.");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // app.exit prints the help, version or error text. Help and version give status 0, and
        // every parse error gives 2.
        return app.exit(e) == 0 ? 0 : 2;
    }

    if (list->parsed()) return cmd_list(archive);
    if (cat->parsed()) return cmd_cat(archive, name);
    if (extract->parsed()) return cmd_extract(archive, dir, png_views);
    // The watch case has to be tested before the plain pack below, which would otherwise catch it.
    if (pack->parsed() && repack) {
        PackOnChangeWork work;
        work.pack = [&] {
            if (cmd_pack(archive, manifest) != 0)
                std::fprintf(stderr, "qvres: %s is left as it was; watching goes on\n",
                             archive.c_str());
            // Both streams are flushed after every pack, so messages show up at once while
            // watching goes on.
            std::fflush(stdout);
            std::fflush(stderr);
        };
        // The song is expected in the folder the archive is written to.
        work.song = std::filesystem::path(archive).parent_path() / ::module_file;
        work.check_song = [&] {
            CheckReport report;
            check_music(work.song.string(), report);
            std::fputs(report_text(report).c_str(), stdout);
            std::fflush(stdout);
        };
        return pack_on_change(manifest, archive, work);
    }
    if (pack->parsed()) return cmd_pack(archive, manifest);
    if (check->parsed()) return cmd_check(archive, module_path);
    if (make_new->parsed()) return new_show(dir);
    if (site->parsed()) {
        // make_site receives this program's own path along with the request.
        site_request.executable = platform::executable_path();
        return make_site(site_request);
    }
    // Every other subcommand has returned above, so this one is verify.
    return cmd_verify(archive);
}
