// qvres site end to end, on the fixture show, with a web program made here:
// the page's own files from web/ and stand-ins for the compiled program.
// What a folder site holds, the one-file form, the version that follows the
// content, and what is refused with nothing written; and where the web
// program is found.
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/fixture_show.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/qvres_run.h"
#include "tools/lib/web_program.h"

using namespace qvtest;
using qvtools::Bytes;

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

Bytes bytes_of(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// A stand-in for the compiled program's script, with what must not end the
// <script> element that holds it in the one-file form.
const std::string program_script = "var createQuorvane = function () {}; // </script> <!-- x\n";

// A web program: the page's files as the source tree has them, and the
// compiled program's stand-ins.
void write_web_program(const TempDir& dir, const std::string& sub = "web") {
    fs::create_directories(dir.path() / sub);
    for (const char* name : {"index.html", "page.js", "quorvane-audio.js", "service-worker.js"})
        dir.write(sub + "/" + name, slurp(fs::path(QV_SOURCE_DIR) / "web" / name));
    dir.write(sub + "/quorvane.js", program_script);
    // The length 19 is given because the bytes hold NULs, and a std::string built from the bare
    // literal would stop at the first one.
    dir.write(sub + "/quorvane.wasm", std::string("\0asm\1\0\0\0 a stand-in", 19));
}

// The options let a case change the archive, as with another logo or a file left out, while the
// song stays the fixture's.
void write_show(const TempDir& dir, const std::string& sub, const fixture::Options& options = {}) {
    fs::create_directories(dir.path() / sub);
    dir.write(sub + "/quorvane.res", fixture::archive(options));
    dir.write(sub + "/module.qvr", s3m::write_s3m(fixture::song()));
}

// The error_code form makes a missing folder give an empty set instead of throwing, so a refused
// site whose OUT never existed compares as empty before and after.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        names.insert(e.path().filename().string());
    return names;
}

// The service worker's first line: what qvres writes before the template.
std::string first_line(const std::string& text) {
    // With no newline, find gives npos and substr returns the whole text.
    return text.substr(0, text.find('\n'));
}

// Base64 as the page decodes it.
Bytes from_base64(const std::string& text) {
    Bytes out;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        int v = -1;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        if (v < 0) continue;
        // The bits above those still waiting fall off the unsigned value, and the uint8_t cast
        // drops the rest, so only the live bits matter.
        bits = bits << 6 | std::uint32_t(v);
        if ((count += 6) >= 8) {
            count -= 8;
            out.push_back(std::uint8_t(bits >> count));
        }
    }
    return out;
}

// The whole gzip stream must inflate in one call into a fixed 1 MiB buffer. A stream that is not
// gzip, is damaged or does not end there gives an empty result, which then fails any comparison
// with real content.
Bytes gunzip(const Bytes& packed) {
    z_stream s{};
    Bytes out(1 << 20);
    // A window of 15 plus 16 makes zlib expect and check a gzip header and trailer instead of a
    // zlib one.
    if (inflateInit2(&s, 15 + 16) != Z_OK) return {};
    s.next_in = const_cast<Bytef*>(packed.data());
    s.avail_in = uInt(packed.size());
    s.next_out = out.data();
    s.avail_out = uInt(out.size());
    const int status = inflate(&s, Z_FINISH);
    out.resize(s.total_out);
    inflateEnd(&s);
    return status == Z_STREAM_END ? out : Bytes{};
}

// The one-file form's embedded file `name`: its declared size and bytes.
bool embedded(const std::string& html, const std::string& name, std::size_t& size, Bytes& bytes) {
    const std::string open = "data-quorvane-file=\"" + name + "\" data-size=\"";
    const std::size_t at = html.find(open);
    if (at == std::string::npos) return false;
    // stoul reads the digits and stops at the closing quote.
    size = std::stoul(html.substr(at + open.size()));
    const std::size_t from = html.find('>', at) + 1;
    bytes = gunzip(from_base64(html.substr(from, html.find("</script>", from) - from)));
    return true;
}

// The search restarts one character past each match, so overlapping matches count too; "</script>"
// cannot overlap itself.
std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Each fixture is a fresh temporary folder with web/ and show/ in it. site() runs "site --web WEB
// SHOW OUT" with any extra arguments after OUT.
struct SiteFixture {
    TempDir dir;
    SiteFixture() {
        write_web_program(dir);
        write_show(dir, "show");
    }
    Outcome site(const std::string& out, std::vector<std::string> more = {}) const {
        std::vector<std::string> args = {"site", "--web", dir.file("web"), dir.file("show"), out};
        args.insert(args.end(), more.begin(), more.end());
        return qvres(dir, args);
    }
};

TEST(Site, AFolderHoldsThePageTheProgramTheShowAndWhatKeepsItOffline) {
    const SiteFixture f;
    const Outcome r = f.site(f.dir.file("out"));
    ASSERT_EQ(r.status, 0) << r.err;
    // Eleven files: the page's four, the program's two, the manifest, two icons and the show's
    // two.
    EXPECT_NE(r.out.find("11 files"), std::string::npos) << r.out;
    const fs::path out = f.dir.file("out");
    EXPECT_EQ(names_in(out), (std::set<std::string>{
                                 "index.html", "page.js", "quorvane-audio.js", "quorvane.js",
                                 "quorvane.wasm", "service-worker.js", "quorvane.webmanifest",
                                 "icon-192.png", "icon-512.png", "quorvane.res", "module.qvr"}));
    // The show and the program as they are.
    for (const char* name : {"quorvane.res", "module.qvr"})
        EXPECT_EQ(slurp(out / name), slurp(f.dir.file(std::string("show/") + name))) << name;
    for (const char* name : {"page.js", "quorvane-audio.js", "quorvane.js", "quorvane.wasm"})
        EXPECT_EQ(slurp(out / name), slurp(f.dir.file(std::string("web/") + name))) << name;
    // The page names its icon and manifest; the manifest its icons.
    const std::string page = slurp(out / "index.html");
    EXPECT_NE(page.find("<link rel=\"icon\" href=\"icon-192.png\">"), std::string::npos);
    EXPECT_NE(page.find("<link rel=\"manifest\" href=\"quorvane.webmanifest\">"),
              std::string::npos);
    EXPECT_NE(page.find("<title>Quorvane Skelwyn Tour '97</title>"), std::string::npos);
    const std::string manifest = slurp(out / "quorvane.webmanifest");
    for (const char* part : {"\"name\": \"Quorvane Skelwyn Tour '97\"", "\"start_url\": \"./\"",
                             "\"src\": \"icon-192.png\", \"sizes\": \"192x192\"",
                             "\"src\": \"icon-512.png\", \"sizes\": \"512x512\""})
        EXPECT_NE(manifest.find(part), std::string::npos) << part << "\n" << manifest;
    // Each icon is decoded with libpng's simplified reader, so the pixel size must match the size
    // in its name.
    for (int size : {192, 512}) {
        const std::string icon = (out / ("icon-" + std::to_string(size) + ".png")).string();
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, icon.c_str())) << icon;
        EXPECT_EQ(image.width, png_uint_32(size));
        EXPECT_EQ(image.height, png_uint_32(size));
        png_image_free(&image);
    }
    // The worker keeps every file but itself, under a version.
    const std::string worker = slurp(out / "service-worker.js");
    const std::string line = first_line(worker);
    // rfind from position 0 returns 0 only when the line begins with the prefix.
    EXPECT_EQ(line.rfind("self.quorvaneSite = {\"version\": \"", 0), 0u) << line;
    // Every file in the folder must be quoted on that line, except the worker itself.
    for (const std::string& name : names_in(out))
        EXPECT_EQ(line.find("\"" + name + "\"") != std::string::npos, name != "service-worker.js")
            << name << " in " << line;
    // After the first line, the worker is the template byte for byte.
    EXPECT_EQ(worker.substr(line.size() + 1), slurp(f.dir.file("web/service-worker.js")));
}

TEST(Site, TheWorkersVersionFollowsTheContentAndAnEarlierSiteIsReplaced) {
    const SiteFixture f;
    const std::string out = f.dir.file("out");
    auto version = [&](const std::vector<std::string>& more) {
        const Outcome r = f.site(out, more);
        EXPECT_EQ(r.status, 0) << r.err;
        // The prefix is 33 characters, so the first 44 are the prefix plus the version's first 11
        // characters.
        return first_line(slurp(fs::path(out) / "service-worker.js")).substr(0, 44);
    };
    const std::string first = version({});
    // Writing over the earlier site with the same inputs must give the same version.
    EXPECT_EQ(version({}), first) << "the same site again";
    const std::string titled = version({"--title", "Another name"});
    EXPECT_NE(titled, first) << "another title";
    EXPECT_NE(slurp(fs::path(out) / "index.html").find("<title>Another name</title>"),
              std::string::npos);
    // Another logo: another icon, another archive.
    fixture::Options other;
    // An 8 by 8 logo changes the archive and the icons, so the version must change although the
    // title does not.
    other.logo = fixture::logo(8, 8);
    write_show(f.dir, "show", other);
    EXPECT_NE(version({"--title", "Another name"}), titled) << "another show";
}

TEST(Site, TheOneFileHoldsEverythingAndNamesNothingBesideIt) {
    const SiteFixture f;
    const std::string out = f.dir.file("shared/show.html");
    const Outcome r = f.site(out);
    ASSERT_EQ(r.status, 0) << r.err;
    // The output's folder is created and ends up holding only the page, with no icons, manifest or
    // worker beside it.
    EXPECT_EQ(names_in(f.dir.file("shared")), std::set<std::string>{"show.html"});
    const std::string html = slurp(out);
    // No script is loaded from a file and no manifest is linked; everything the page needs is
    // inside it.
    EXPECT_EQ(html.find("<script src="), std::string::npos);
    EXPECT_EQ(html.find("<link rel=\"manifest\""), std::string::npos);
    for (const char* name : {"quorvane.wasm", "quorvane-audio.js"}) {
        std::size_t size = 0;
        Bytes bytes;
        ASSERT_TRUE(embedded(html, name, size, bytes)) << name;
        EXPECT_EQ(bytes, bytes_of(slurp(f.dir.file(std::string("web/") + name)))) << name;
        // The declared size is that of the uncompressed file, checked against what gunzip gives
        // back.
        EXPECT_EQ(size, bytes.size()) << name;
    }
    for (const char* name : {"quorvane.res", "module.qvr"}) {
        std::size_t size = 0;
        Bytes bytes;
        ASSERT_TRUE(embedded(html, name, size, bytes)) << name;
        EXPECT_EQ(bytes, bytes_of(slurp(f.dir.file(std::string("show/") + name)))) << name;
    }
    // Four embedded files and two scripts inline: six elements, each ended
    // once; the program's own "</script>" and "<!--" are written so that
    // they end nothing.
    EXPECT_EQ(count_of(html, "</script>"), 6u);
    EXPECT_NE(html.find("// <\\/script> <\\!-- x"), std::string::npos);
    // page.js is inlined as it stands; its first 200 characters, or all of it if shorter, must
    // appear unchanged.
    EXPECT_NE(html.find(slurp(fs::path(QV_SOURCE_DIR) / "web/page.js").substr(0, 200)),
              std::string::npos);
}

// Writing into the show's own folder must leave the archive and song as they were and add the
// other nine files.
TEST(Site, AShowsOwnFolderTakesItsSiteWithTheShowKept) {
    const SiteFixture f;
    const std::string res = slurp(f.dir.file("show/quorvane.res"));
    const std::string song = slurp(f.dir.file("show/module.qvr"));
    const Outcome r = f.site(f.dir.file("show"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(f.dir.file("show/quorvane.res")), res);
    EXPECT_EQ(slurp(f.dir.file("show/module.qvr")), song);
    // Eleven is the same count a separate folder gets, so nothing is left over or doubled.
    EXPECT_EQ(names_in(f.dir.file("show")).size(), 11u);
}

TEST(Site, TheTitleIsWrittenAsTextInThePageAndTheManifest) {
    const SiteFixture f;
    const Outcome r = f.site(f.dir.file("out"), {"--title", "<b>Ours</b> & \"theirs\""});
    ASSERT_EQ(r.status, 0) << r.err;
    // In the page, <, >, & and " become HTML entities.
    EXPECT_NE(slurp(f.dir.file("out/index.html"))
                  .find("<title>&lt;b&gt;Ours&lt;/b&gt; &amp; &quot;theirs&quot;</title>"),
              std::string::npos);
    // In the manifest, the title is a JSON string: only the quotes are escaped, with backslashes.
    EXPECT_NE(slurp(f.dir.file("out/quorvane.webmanifest"))
                  .find("\"name\": \"<b>Ours</b> & \\\"theirs\\\"\""),
              std::string::npos);
}

// What refuses a site: one line naming why, status 1, and OUT as it was.
TEST(Site, RefusesWhatCannotMakeASiteAndWritesNothing) {
    // prepare is a plain function pointer, so each case's lambda must capture nothing to convert
    // to it.
    struct Case {
        const char* what;
        void (*prepare)(const TempDir& dir);
        std::vector<std::string> extra;
        const char* said;
    };
    const Case cases[] = {
        {"a show without its song",
         [](const TempDir& d) { fs::remove(d.file("show/module.qvr")); },
         {},
         "module.qvr"},
        {"a show the show cannot run",
         [](const TempDir& d) {
             fixture::Options o;
             // Leaving one file out of the archive makes qvres check report one error, and the
             // site is refused with that count.
             o.left_out = "debut1.raw";
             write_show(d, "show", o);
         },
         {},
         "cannot run: qvres check names 1 error"},
        {"an archive that is none",
         [](const TempDir& d) { d.write("show/quorvane.res", std::string(200, 'x')); },
         {},
         "is not an archive a show can run from"},
        {"a folder holding something else",
         [](const TempDir& d) {
             fs::create_directory(d.file("out"));
             d.write("out/notes.txt", "mine");
         },
         {},
         "holds what a site does not: notes.txt"},
        {"a file where the folder should be",
         [](const TempDir& d) { d.write("out", "mine"); },
         {},
         "is not a folder"},
        {"a web program without its wasm",
         [](const TempDir& d) { fs::remove(d.file("web/quorvane.wasm")); },
         {},
         "lacks quorvane.wasm"},
        {"a web program of another make",
         [](const TempDir& d) { d.write("web/index.html", "<title>x</title>\n"); },
         {},
         "does not hold '<link rel=\"icon\" href=\"data:,\">' once"},
        {"a title of two lines",
         [](const TempDir&) {},
         {"--title", "a\nb"},
         "a title is one line of text"},
    };
    // Each case gets its own fixture, so what one prepares cannot leak into the next.
    for (const Case& c : cases) {
        const SiteFixture f;
        c.prepare(f.dir);
        // The names are taken after prepare, so a case that makes OUT itself is compared with what
        // it made.
        const std::set<std::string> before = names_in(f.dir.file("out"));
        const Outcome r = f.site(f.dir.file("out"), c.extra);
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << c.what << ":\n" << r.err;
        // Only the names in OUT are compared; a case whose OUT is a file gives an empty set before
        // and after.
        EXPECT_EQ(names_in(f.dir.file("out")), before) << c.what;
    }
}

// The lists of the web program's files that CMake installs and qvres reads
// are the same list.
TEST(WebProgram, QvresReadsTheFilesTheBuildInstalls) {
    // The names are joined with commas and no spaces, the form QV_WEB_PROGRAM_FILES must take for
    // the two to be equal.
    std::string listed;
    for (const char* name : qvtools::web_program_files)
        listed += std::string(listed.empty() ? "" : ",") + name;
    EXPECT_EQ(listed, QV_WEB_PROGRAM_FILES);
}

// Three complete web programs are laid out: one given directly, one installed under usr/share
// beside usr/bin, and one in build-web beside src/build.
TEST(WebProgram, IsFoundGivenThenInstalledThenBesideTheBuild) {
    const TempDir dir;
    write_web_program(dir, "usr/share/quorvane/web");
    write_web_program(dir, "src/build-web/program");
    write_web_program(dir, "mine");
    fs::create_directories(dir.path() / "usr/bin");
    fs::create_directories(dir.path() / "src/build");
    fs::create_directories(dir.path() / "bare/bin");
    const std::string installed = dir.file("usr/bin/qvres"), built = dir.file("src/build/qvres");
    std::string error;
    // A folder given directly is taken before the installed one.
    EXPECT_EQ(qvtools::find_web_program(dir.file("mine"), installed, error), dir.file("mine"));
    // With none given, a qvres in usr/bin finds ../share/quorvane/web.
    EXPECT_EQ(qvtools::find_web_program("", installed, error), dir.file("usr/share/quorvane/web"));
    // A qvres in src/build finds src/build-web/program.
    EXPECT_EQ(qvtools::find_web_program("", built, error), dir.file("src/build-web/program"));

    // Nothing found: the folders looked in, or what a folder lacks.
    EXPECT_EQ(qvtools::find_web_program("", dir.file("bare/bin/qvres"), error), "");
    EXPECT_NE(error.find(dir.file("bare/share/quorvane/web")), std::string::npos) << error;
    EXPECT_NE(error.find("--web DIR"), std::string::npos) << error;
    fs::remove(dir.file("usr/share/quorvane/web/quorvane.js"));
    fs::remove_all(dir.file("usr/build-web"));
    // A folder that exists but lacks a file is not skipped; the error names what it lacks.
    EXPECT_EQ(qvtools::find_web_program("", installed, error), "");
    EXPECT_NE(error.find("lacks quorvane.js"), std::string::npos) << error;
    // A given folder that is not a web program is refused, even though the built qvres would find
    // one beside its build.
    EXPECT_EQ(qvtools::find_web_program(dir.file("usr/bin"), built, error), "");
    EXPECT_NE(error.find("is not a web program"), std::string::npos) << error;
}

} // namespace
