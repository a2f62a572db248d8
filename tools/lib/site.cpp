/*
 * Builds a show's web site from the web program's files and the show's archive and song, in one of
 * two forms chosen by whether OUT ends in .html. make_site checks the title, finds and reads the
 * web program, then reads and checks the show, and refuses the show on any error before anything
 * is written. The folder form rewrites the page's title and icon link, adds a web manifest and
 * icons, and puts a version hashed over every file ahead of the service worker. It writes only
 * after checking that the folder holds nothing but site files. The one-file form drops the
 * manifest link, inlines both scripts and embeds the binary files as gzipped base64 blocks.
 */
#include "tools/lib/site.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "platform/files/name_compare.h"
#include "res/resource_file.h"
#include "show/show_content.h"
#include "tools/lib/check.h"
#include "tools/lib/file_output.h"
#include "tools/lib/manifest.h"
#include "tools/lib/show_icon.h"
#include "tools/lib/web_encoding.h"
#include "tools/lib/web_program.h"

namespace qvtools {

namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, Bytes>;

// Named in the web program's page through manifest_line; the two must agree, since the folder form
// keeps that line and the one-file form removes it.
constexpr const char* manifest_file = "quorvane.webmanifest";
// The icon sizes browsers ask of an installable web app.
constexpr int icon_sizes[] = {192, 512};

// Names each icon by its side, e.g. 192 gives icon-192.png; the same name serves the page's link,
// the manifest, the service worker's list and the written file.
std::string icon_file(int size) {
    return "icon-" + std::to_string(size) + ".png";
}

// The lines of the web program's index.html that a site changes.
constexpr const char* icon_line = "<link rel=\"icon\" href=\"data:,\">";
// Ends with its newline, so the one-file form, which replaces it with nothing, leaves no blank
// line where it stood.
constexpr const char* manifest_line = "<link rel=\"manifest\" href=\"quorvane.webmanifest\">\n";
constexpr const char* program_line = "<script src=\"quorvane.js\"></script>";
constexpr const char* page_line = "<script src=\"page.js\"></script>";

// Byte for byte, with no decoding, so UTF-8 passes through unchanged.
std::string text_of(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

Bytes bytes_of(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Decimal units: 1500000 bytes gives "1.50 MB" and 2048 gives "2.0 kB"; anything under a million
// bytes, zero included, is shown in kB.
std::string size_text(std::uint64_t bytes) {
    char text[32];
    if (bytes >= 1000000)
        std::snprintf(text, sizeof text, "%.2f MB", double(bytes) / 1e6);
    else
        std::snprintf(text, sizeof text, "%.1f kB", double(bytes) / 1e3);
    return text;
}

// Puts `to` in place of the one `from` in `text`; false, naming the web
// program's file, when it is not there exactly once (a web program of
// another version than this qvres).
bool replace_once(std::string& text, const std::string& from, const std::string& to,
                  std::string& error) {
    // A second search from one past the first match catches any repeat, even an overlapping one;
    // the text is changed only after both tests pass, so on failure it is untouched.
    const std::size_t at = text.find(from);
    if (at == std::string::npos || text.find(from, at + 1) != std::string::npos) {
        error = std::string("the web program's ") + web_file::page + " does not hold '" + from +
                "' once: it is not the one this qvres writes sites with (give --web the folder of "
                "a matching one)";
        return false;
    }
    text.replace(at, from.size(), to);
    return true;
}

// The page's title as the web program has it, and the page with `title` in
// its place (when one is given).
bool set_title(std::string& page, const std::string& title, std::string& shown,
               std::string& error) {
    // close is searched only after open, and stays npos when open is, so one test covers either
    // tag being absent.
    const std::size_t open = page.find("<title>");
    const std::size_t close = open == std::string::npos ? open : page.find("</title>", open);
    if (close == std::string::npos) {
        error = std::string("the web program's ") + web_file::page + " has no <title>";
        return false;
    }
    // 7 is the length of "<title>", so from..close spans only the title's text. With no title
    // given, the page keeps its own, which is still handed back through shown for the manifest.
    const std::size_t from = open + 7;
    if (title.empty()) {
        shown = page.substr(from, close - from);
        return true;
    }
    shown = title;
    // The page gets the HTML-escaped title while shown keeps the raw one, because the manifest
    // escapes it again as JSON.
    page.replace(from, close - from, html_escaped(title));
    return true;
}

// The show as read: its archive and song bytes, copied into the site unchanged, and the archive's
// entries, from which the icons are drawn.
struct Show {
    Bytes archive, song;
    std::vector<MadeEntry> entries;
};

// Reads the show's two files and checks them as `qvres check` does; false
// with a line in error when a file cannot be read.
bool read_show(const std::string& folder, Show& show, CheckReport& report, std::string& error) {
    // Both files are read whole before the archive is opened, so an unreadable file fails with
    // read_file's reason first.
    const fs::path archive_path = fs::path(folder) / archive_file;
    const fs::path song_path = fs::path(folder) / module_file;
    if (!read_file(archive_path, show.archive, error) || !read_file(song_path, show.song, error))
        return false;
    IRESFILE archive(archive_path.c_str());
    if (!archive.is_open() || archive.damaged) {
        error = archive_path.string() + " is not an archive a show can run from";
        return false;
    }
    std::vector<std::string> unreadable;
    // Entries that cannot be read are gathered and passed on to check_entries; problems go into
    // report, not error, and make_site decides whether they refuse the show.
    show.entries = archive_entries(archive, report, unreadable);
    check_entries(show.entries, report, unreadable);
    check_music(song_path.string(), report);
    return true;
}

// Name and short name are both the title. Icon entries are joined with commas between them, one
// per size, e.g. sizes "192x192" and "512x512".
std::string web_manifest(const std::string& title) {
    std::string icons;
    for (int size : icon_sizes) {
        const std::string s = std::to_string(size);
        icons += std::string(icons.empty() ? "" : ",\n") + "    {\"src\": \"" + icon_file(size) +
                 "\", \"sizes\": \"" + s + "x" + s + "\", \"type\": \"image/png\"}";
    }
    return "{\n  \"name\": " + json_string(title) + ",\n  \"short_name\": " + json_string(title) +
           ",\n  \"start_url\": \"./\",\n  \"scope\": \"./\",\n  \"display\": \"fullscreen\",\n"
           "  \"background_color\": \"#000000\",\n  \"theme_color\": \"#000000\",\n"
           "  \"icons\": [\n" +
           icons + "\n  ]\n}\n";
}

// The files of a site in a folder, and the icons beside them.
bool folder_files(Files& program, const Show& show, const std::string& title, Files& files,
                  std::map<std::string, platform::IndexedPng>& icons, std::string& error) {
    // program is taken by non-const reference because operator[] is used on it; make_site passes
    // the map that read_web_program filled with every name looked up here.
    std::string page = text_of(program[web_file::page]);
    std::string shown_title;
    // The page's placeholder icon link is pointed at the first icon size, 192.
    if (!set_title(page, title, shown_title, error) ||
        !replace_once(page, icon_line,
                      "<link rel=\"icon\" href=\"" + icon_file(icon_sizes[0]) + "\">", error))
        return false;
    files[web_file::page] = bytes_of(page);
    // index.html is placed above and service-worker.js is written last, so only these four program
    // files are copied as they are.
    for (const char* name :
         {web_file::page_script, web_file::worklet, web_file::program_script, web_file::program})
        files[name] = program[name];
    files[archive_file] = show.archive;
    files[module_file] = show.song;
    files[manifest_file] = bytes_of(web_manifest(shown_title));

    // Icons enter the version through their pixels and palette, because no PNG bytes of them exist
    // until write_png_in writes them. Each is added under its file name, so a renamed file also
    // changes the version.
    ContentName version;
    for (int size : icon_sizes) {
        platform::IndexedPng& icon = icons[icon_file(size)];
        if (!show_icon(show.entries, size, icon, error)) return false;
        version.add(icon_file(size), icon.pixels);
        version.add(icon_file(size), icon.palette);
    }
    std::string listed;
    // The service worker is not in files yet, so it is neither hashed nor listed. The list holds
    // every other site file: the map's sorted names first, then the icons.
    for (const auto& [name, bytes] : files) {
        version.add(name, bytes);
        listed += (listed.empty() ? "" : ", ") + json_string(name);
    }
    for (const auto& [name, icon] : icons)
        listed += ", " + json_string(name);
    // The version and file list go ahead of the worker's own script as a global it can read, e.g.
    // self.quorvaneSite = {"version": "1a2b3c4d", "files": ["index.html", ...]}.
    const std::string worker = "self.quorvaneSite = {\"version\": \"" + version.hex() +
                               "\", \"files\": [" + listed + "]};\n" +
                               text_of(program[web_file::service_worker]);
    files[web_file::service_worker] = bytes_of(worker);
    return true;
}

// The one-file form: the page with its scripts inline and the rest as
// gzipped base64 blocks that page.js reads in place of fetching them.
bool single_file(Files& program, const Show& show, const std::string& title, std::string& html,
                 std::string& error) {
    // The manifest link is removed because no manifest file goes with the single file.
    html = text_of(program[web_file::page]);
    std::string shown_title;
    if (!set_title(html, title, shown_title, error) ||
        !replace_once(html, manifest_line, "", error))
        return false;
    std::string embedded;
    // These are pointers into program and show, not copies; operator[] on program here only looks
    // up names that were already read.
    const std::pair<const char*, const Bytes*> blocks[] = {
        {web_file::program, &program[web_file::program]},
        {web_file::worklet, &program[web_file::worklet]},
        {archive_file, &show.archive},
        {module_file, &show.song},
    };
    // Each block records the uncompressed size in data-size beside the gzipped base64 text. An
    // empty result from gzip_compress is its failure signal, since even empty input gives a
    // non-empty gzip member.
    for (const auto& [name, bytes] : blocks) {
        const Bytes packed = gzip_compress(*bytes);
        if (packed.empty()) {
            error = std::string("cannot compress ") + name;
            return false;
        }
        embedded += std::string("<script type=\"application/octet-stream\" data-quorvane-file=\"") +
                    name + "\" data-size=\"" + std::to_string(bytes->size()) +
                    "\" data-encoding=\"gzip\">" + base64(packed) + "</script>\n";
    }
    // The program script replaces its src tag. The embedded blocks go directly before the inline
    // page script, so they are already in the document when that script runs.
    return replace_once(html, program_line,
                        "<script>\n" + script_text(text_of(program[web_file::program_script])) +
                            "\n</script>",
                        error) &&
           replace_once(html, page_line,
                        embedded + "<script>\n" +
                            script_text(text_of(program[web_file::page_script])) + "\n</script>",
                        error);
}

// Whether the folder may take a site: missing (then made), or holding only
// files whose names a site has.
bool folder_takes_site(const fs::path& out, const std::set<std::string>& names,
                       std::string& error) {
    // Errors go through ec, so no filesystem call here throws. symlink_status makes even a
    // dangling link count as present, so a link is never replaced by a new folder.
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(out, ec))) {
        fs::create_directories(out, ec);
        if (ec) error = "cannot make the folder " + out.string() + ": " + ec.message();
        return !ec;
    }
    if (!fs::is_directory(out, ec)) {
        error = out.string() +
                " is not a folder (an OUT ending in .html is the one-file form of the site)";
        return false;
    }
    std::vector<std::string> strangers;
    // An entry is a stranger if its name is not a site file, if it is not a regular file
    // (subfolders included), or if it is a symlink, even one that points to a regular file.
    for (const fs::directory_entry& e : fs::directory_iterator(out, ec)) {
        const std::string name = e.path().filename().string();
        if (!names.count(name) || !e.is_regular_file(ec) || e.is_symlink(ec))
            strangers.push_back(name);
    }
    if (ec) {
        error = "cannot read the folder " + out.string() + ": " + ec.message();
        return false;
    }
    if (strangers.empty()) return true;
    error = out.string() + " holds what a site does not:";
    // At most five names are listed, e.g. seven strangers give five names followed by " and 2
    // more".
    for (std::size_t i = 0; i < strangers.size() && i < 5; ++i)
        error += (i ? ", " : " ") + strangers[i];
    if (strangers.size() > 5) error += " and " + std::to_string(strangers.size() - 5) + " more";
    error += "; give a new or empty folder, or one a site was written into";
    return false;
}

// Every refusal goes to standard error with the qvres prefix and gives exit status 1.
int fail(const std::string& line) {
    std::fprintf(stderr, "qvres: %s\n", line.c_str());
    return 1;
}

} // namespace

// Only the suffix decides; the path need not exist yet.
bool single_file_site(const std::string& out) {
    return platform::ends_with_folded(out, ".html");
}

// Bytes below 0x20 are refused and bytes from 0x80 up pass, so UTF-8 titles are kept.
int make_site(const SiteRequest& request) {
    for (const char c : request.title)
        if (static_cast<unsigned char>(c) < 0x20)
            return fail("--title: a title is one line of text, without control characters");
    std::string error;
    // find_web_program sets error whenever it returns empty, so either failure reports through
    // error.
    const std::string web = find_web_program(request.web, request.executable, error);
    Files program;
    if (web.empty() || !read_web_program(web, program, error)) return fail(error);

    Show show;
    CheckReport report;
    if (!read_show(request.show, show, report, error)) return fail(error);
    // Every finding is printed, warnings included; only errors stop the site.
    for (const Finding& f : report.findings)
        std::fprintf(stderr, "%s\n", describe(f).c_str());
    if (report.errors() > 0)
        return fail("the show in " + request.show + " cannot run: qvres check names " +
                    std::to_string(report.errors()) + " error" + (report.errors() == 1 ? "" : "s") +
                    " (above); no site written");

    if (single_file_site(request.out)) {
        std::string html;
        if (!single_file(program, show, request.title, html, error)) return fail(error);
        const fs::path out(request.out);
        // A bare file name is written into the current folder.
        const fs::path folder = out.has_parent_path() ? out.parent_path() : fs::path(".");
        std::error_code ec;
        fs::create_directories(folder, ec);
        // Tested after the parent folders are made: an existing folder named like an .html file is
        // refused, not replaced.
        if (fs::is_directory(out, ec)) return fail(request.out + " is a folder");
        if (!replace_file_in(folder.string(), out.filename().string(), bytes_of(html), error))
            return fail(error);
        std::printf("wrote %s: %s, one file holding the page, the program and the show, which a "
                    "browser opens from disk\n",
                    request.out.c_str(), size_text(html.size()).c_str());
        return 0;
    }

    // Everything is built in memory first, icons included, so a failure here leaves OUT untouched.
    Files files;
    std::map<std::string, platform::IndexedPng> icons;
    if (!folder_files(program, show, request.title, files, icons, error)) return fail(error);
    // names is everything a folder may already hold, so an earlier site's files are accepted and
    // then replaced.
    std::set<std::string> names;
    for (const auto& [name, bytes] : files)
        names.insert(name);
    for (const auto& [name, icon] : icons)
        names.insert(name);
    if (!folder_takes_site(request.out, names, error)) return fail(error);
    // Plain files are counted from their bytes; icon sizes are read back from disk, because their
    // PNG bytes exist only once written.
    std::uint64_t total = 0;
    for (const auto& [name, bytes] : files) {
        if (!replace_file_in(request.out, name, bytes, error)) return fail(error);
        total += bytes.size();
    }
    for (const auto& [name, icon] : icons) {
        if (!write_png_in(request.out, name, icon, error)) return fail(error);
        std::error_code ec;
        total += fs::file_size(fs::path(request.out) / name, ec);
    }
    std::printf("wrote the site of %s into %s: %zu files, %s\n", request.show.c_str(),
                request.out.c_str(), names.size(), size_text(total).c_str());
    std::printf("serve that folder with any static web server (plain HTTP will do); its page is "
                "index.html\n");
    return 0;
}

} // namespace qvtools
