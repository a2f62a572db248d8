// The install as users get it: `cmake --install` of this build into a
// scratch DESTDIR, then the installed quorvane run from another folder (where
// it must find its show by itself), the order in which it looks for a show,
// the desktop entry validated and the manual pages rendered by man.
#include <gtest/gtest.h>

#include <fnmatch.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/fixture_show.h"
#include "tests/support/media_probe.h"
#include "tests/support/temp_dir.h"

using namespace qvtest;

namespace {

namespace fs = std::filesystem;

// Tools that are no part of the show run without the sanitizer build's
// preloaded GL driver.
const std::vector<std::string> plain_env = {"LD_PRELOAD", "LC_ALL=C.UTF-8"};

// Every file the install puts under the prefix, and nothing else.
const std::set<std::string> layout = {
    "bin/quorvane",
    "bin/qvres",
    "share/quorvane/quorvane.res",
    "share/quorvane/module.qvr",
    // The starter `qvres new` copies: the demo show's manifest and every
    // file it names.
    "share/quorvane/starter/manifest",
    "share/quorvane/starter/menu1.png",
    "share/quorvane/starter/menu2.png",
    "share/quorvane/starter/hilite0.png",
    "share/quorvane/starter/hilite1.png",
    "share/quorvane/starter/hilite2.png",
    "share/quorvane/starter/hilite3.png",
    "share/quorvane/starter/hilite4.png",
    "share/quorvane/starter/hilite5.png",
    "share/quorvane/starter/up.png",
    "share/quorvane/starter/up_hover.png",
    "share/quorvane/starter/down.png",
    "share/quorvane/starter/down_hover.png",
    "share/quorvane/starter/cursor.png",
    "share/quorvane/starter/glyphs.png",
    "share/quorvane/starter/font.font",
    "share/quorvane/starter/mask.png",
    "share/quorvane/starter/debut1.png",
    "share/quorvane/starter/debut2.png",
    "share/quorvane/starter/debut3.png",
    "share/quorvane/starter/debut4.png",
    "share/quorvane/starter/theend.png",
    "share/quorvane/starter/skelwyn.png",
    "share/quorvane/starter/texts/general.txt",
    "share/quorvane/starter/texts/competit.txt",
    "share/quorvane/starter/texts/features.txt",
    "share/quorvane/starter/texts/howtoget.txt",
    "share/quorvane/starter/texts/contacts.txt",
    "share/quorvane/starter/texts/credits.txt",
    "share/applications/quorvane.desktop",
    "share/icons/hicolor/32x32/apps/quorvane.png",
    "share/icons/hicolor/64x64/apps/quorvane.png",
    "share/icons/hicolor/128x128/apps/quorvane.png",
    "share/icons/hicolor/256x256/apps/quorvane.png",
    "share/man/man1/quorvane.1",
    "share/man/man1/qvres.1",
    "share/doc/quorvane/README.md",
    "share/doc/quorvane/fidelity.md",
    "share/doc/quorvane/authoring.md",
#if QV_RECORD
    QV_LIBDIR "/quorvane/quorvane-record.so",
#endif
#if QV_WEB_INSTALLED
    // The web program, for qvres site (installed where the build was given one).
    "share/quorvane/web/index.html",
    "share/quorvane/web/page.js",
    "share/quorvane/web/quorvane-audio.js",
    "share/quorvane/web/service-worker.js",
    "share/quorvane/web/quorvane.js",
    "share/quorvane/web/quorvane.wasm",
#endif
};

std::string real_path(const std::string& path) {
    std::error_code ec;
    const fs::path p = fs::canonical(path, ec);
    return ec ? path : p.string();
}

// This build installed with prefix /usr into a scratch DESTDIR.
class InstalledTree {
  public:
    InstalledTree() {
        const RunResult r = run_child({QV_CMAKE, "--install", QV_BUILD_DIR, "--prefix", "/usr"},
                                      dir_, {"DESTDIR=" + dir_.file("dest"), "LD_PRELOAD"});
        installed_ = r.status == 0;
        message_ = r.out + r.err;
    }
    bool installed() const { return installed_; }
    const std::string& message() const { return message_; }

    std::string prefix() const { return real_path(dir_.file("dest/usr")); }
    std::string program() const { return prefix() + "/bin/quorvane"; }
    std::string data() const { return prefix() + "/share/quorvane"; }

  private:
    TempDir dir_;
    bool installed_ = false;
    std::string message_;
};

// A folder as the kernel names it (getcwd's answer).
std::string real_path(const TempDir& folder) {
    return real_path(folder.path().string());
}

// A fixture show lacking the entry `left_out`: the show names that entry
// when it stops, which tells which folder it was read from.
void write_fixture_show(const TempDir& folder, const std::string& left_out) {
    fixture::Options options;
    options.left_out = left_out;
    folder.write("quorvane.res", fixture::archive(options));
    folder.write("module.qvr", s3m::write_s3m(fixture::song()));
}

// The installed quorvane run in `folder`.
RunResult run_installed(const InstalledTree& tree, const TempDir& folder,
                        const std::vector<std::string>& args) {
    std::vector<std::string> all = {tree.program()};
    all.insert(all.end(), args.begin(), args.end());
    return run_child(all, folder);
}

TEST(Install, PutsEveryFileOfTheLayoutAndNothingElse) {
    const InstalledTree tree;
    ASSERT_TRUE(tree.installed()) << tree.message();
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(tree.prefix()))
        if (!entry.is_directory()) found.insert(fs::relative(entry.path(), tree.prefix()).string());
    EXPECT_EQ(found, layout);
    for (const char* program : {"bin/quorvane", "bin/qvres"})
        EXPECT_EQ(access((tree.prefix() + "/" + program).c_str(), X_OK), 0) << program;
    // Each icon is as large as its folder says.
    for (int size : {32, 64, 128, 256}) {
        const std::string n = std::to_string(size);
        const std::string icon =
            tree.prefix() + "/share/icons/hicolor/" + n + "x" + n + "/apps/quorvane.png";
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, icon.c_str())) << icon;
        EXPECT_EQ(image.width, png_uint_32(size)) << icon;
        EXPECT_EQ(image.height, png_uint_32(size)) << icon;
        png_image_free(&image);
    }
}

// The installed qvres, run from elsewhere, writes the starter from the
// install alone, and what it wrote packs to the installed show byte for
// byte, its song the installed song.
TEST(Install, TheInstalledQvresNewWritesAStarterThatPacksToTheInstalledShow) {
    const InstalledTree tree;
    ASSERT_TRUE(tree.installed()) << tree.message();
    const TempDir elsewhere;
    const std::string qvres = tree.prefix() + "/bin/qvres";
    const RunResult made = run_child({qvres, "new", "show"}, elsewhere, plain_env);
    ASSERT_EQ(made.status, 0) << made.err;
    const RunResult packed =
        run_child({qvres, "pack", "show/quorvane.res", "show/manifest"}, elsewhere, plain_env);
    ASSERT_EQ(packed.status, 0) << packed.err;
    EXPECT_EQ(packed.err, "");
    EXPECT_EQ(read_bytes(elsewhere.file("show/quorvane.res")),
              read_bytes(tree.data() + "/quorvane.res"));
    EXPECT_EQ(read_bytes(elsewhere.file("show/module.qvr")),
              read_bytes(tree.data() + "/module.qvr"));
}

// Debian's two packages share the install out: each file of the layout, as
// the package build installs it (prefix /usr, the multiarch library
// folder), in exactly one package by debian/*.install, and quorvane-record
// holding the recorder module and nothing else, so that quorvane itself
// needs no FFmpeg library.  An .install line is a path or a folder, `*`
// standing for one name.
TEST(Install, DebiansPackagesShareTheLayoutOneFileEach) {
    struct Package {
        const char* name;
        std::vector<std::string> lines;
        std::set<std::string> holds;
    } packages[] = {{"quorvane", {}, {}}, {"quorvane-record", {}, {}}};
    for (Package& p : packages) {
        p.lines =
            lines_of(read_text(std::string(QV_SOURCE_DIR) + "/debian/" + p.name + ".install"));
        p.lines.erase(std::remove(p.lines.begin(), p.lines.end(), ""), p.lines.end());
        ASSERT_FALSE(p.lines.empty()) << p.name;
    }
    const std::string libdir = QV_LIBDIR, deb_libdir = QV_DEB_LIBDIR;
    for (std::string path : layout) {
        if (path.rfind(libdir + "/", 0) == 0) path = deb_libdir + path.substr(libdir.size());
        path = "usr/" + path;
        int holders = 0;
        for (Package& p : packages) {
            for (const std::string& line : p.lines) {
                if (fnmatch(line.c_str(), path.c_str(), FNM_PATHNAME) == 0 ||
                    path.rfind(line + "/", 0) == 0) {
                    p.holds.insert(path);
                    ++holders;
                    break;
                }
            }
        }
        EXPECT_EQ(holders, 1) << path;
    }
    const std::set<std::string> recorder =
        QV_RECORD ? std::set<std::string>{"usr/" + deb_libdir + "/quorvane/quorvane-record.so"}
                  : std::set<std::string>{};
    EXPECT_EQ(packages[1].holds, recorder);
}

// From a folder that holds no show and with no --data, the installed program
// finds its own; so does the tree once moved elsewhere.
TEST(Install, TheInstalledProgramFindsItsShowFromAnotherFolder) {
    const InstalledTree tree;
    ASSERT_TRUE(tree.installed()) << tree.message();
    const TempDir elsewhere, out;
    const std::string capture = out.file("capture");
    const RunResult r =
        run_installed(tree, elsewhere, {"--headless", "--max-time", "5", "--capture", capture});
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.err, "quorvane: stopped after 5.000 s of show time (--max-time)\n");
    EXPECT_EQ(r.out.rfind("\n\n\nPut '-s' as a parameter", 0), 0u) << r.out;
    const std::vector<std::string> frames = lines_of(read_text(capture + "/frames.tsv"));
    ASSERT_GT(frames.size(), 10u);
    EXPECT_EQ(frames[0], "frame\ttime_ms\tmode\torder\trow");
    long long frame = 0, ms = 0;
    ASSERT_EQ(std::sscanf(frames.back().c_str(), "%lld\t%lld", &frame, &ms), 2) << frames.back();
    EXPECT_LE(ms, 5000);
    char name[16];
    std::snprintf(name, sizeof name, "/%06lld.png", frame);
    EXPECT_TRUE(fs::is_regular_file(capture + name)) << name;
    EXPECT_TRUE(fs::is_empty(elsewhere.path())); // nothing left where it ran

    // The same tree under another prefix, as an unpacked package would be.
    const TempDir moved_to;
    const std::string moved = moved_to.file("opt");
    fs::rename(tree.prefix(), moved);
    const RunResult again =
        run_child({moved + "/bin/quorvane", "--headless", "--max-time", "1"}, elsewhere);
    EXPECT_EQ(again.status, 3) << again.err;
}

// The recorder comes with the install: a recording made by the installed
// program, from another folder.
TEST(Install, TheInstalledProgramRecords) {
    if (!QV_RECORD) GTEST_SKIP() << "built without the recorder (QV_RECORD off)";
    const InstalledTree tree;
    ASSERT_TRUE(tree.installed()) << tree.message();
    const TempDir elsewhere, videos;
    const std::string video = real_path(videos) + "/tour.mp4";
    const RunResult r = run_installed(
        tree, elsewhere, {"--record", video, "--record-size", "320x240", "--max-time", "1"});
    EXPECT_EQ(r.status, 3) << r.err;
    std::error_code ec;
    EXPECT_GT(fs::file_size(video, ec), 1000u) << r.err;
    EXPECT_NE(r.err.find("recorded 0:01.0 of show to " + video), std::string::npos) << r.err;
}

// --data beats the current folder, which beats the install.  Each fixture
// show lacks its own entry, which the show names when it stops; the
// installed demo show lacks none and runs on to --max-time.
TEST(Install, TheShowIsLookedForInDataThenTheCurrentFolderThenTheInstall) {
    const InstalledTree tree;
    ASSERT_TRUE(tree.installed()) << tree.message();
    const TempDir given, current, empty;
    write_fixture_show(given, "debut1.raw");
    write_fixture_show(current, "debut2.raw");
    struct Case {
        const char* what;
        const TempDir& cwd;
        std::vector<std::string> args;
        int status;
        std::string stops_on; // the entry the show names, or "" for the demo show
    };
    const Case cases[] = {
        {"--data over the current folder", current, {"--data", real_path(given)}, 1, "debut1.raw"},
        {"the current folder over the install", current, {}, 1, "debut2.raw"},
        {"the install when nothing else", empty, {}, 3, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--headless", "--max-time", "30"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = run_installed(tree, c.cwd, args);
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
        const std::string said = "Unable to open '" + c.stops_on + "' in ressources !\n";
        if (c.stops_on.empty())
            EXPECT_EQ(r.out.find("Unable to open"), std::string::npos) << c.what << "\n" << r.out;
        else
            EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), said.size())), said)
                << c.what << "\n"
                << r.out;
    }
}

// With no show anywhere: one line naming where it looked, status 1, and
// nothing shown or written.
TEST(Install, NoShowAnywhereIsOneLineNamingTheFoldersLookedIn) {
    const InstalledTree tree;
    ASSERT_TRUE(tree.installed()) << tree.message();
    const std::string data = tree.data();
    fs::rename(data, data + ".away");
    const TempDir empty, out;
    const std::string capture = out.file("capture");
    const RunResult r = run_installed(tree, empty, {"--headless", "--capture", capture});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, ""); // the show never started
    EXPECT_EQ(r.err, "quorvane: no show to play: quorvane.res is not in " + real_path(empty) +
                         " nor in " + data + "; give its folder with --data DIR\n");
    EXPECT_FALSE(fs::exists(capture));
}

TEST(Install, TheDesktopEntryIsValidAndNamesTheInstalledProgramAndIcon) {
    const InstalledTree tree;
    ASSERT_TRUE(tree.installed()) << tree.message();
    const std::string entry = tree.prefix() + "/share/applications/quorvane.desktop";
    const TempDir folder;
    const RunResult r = run_child({QV_DESKTOP_FILE_VALIDATE, entry}, folder, plain_env);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out + r.err, ""); // not even a hint
    const std::string text = read_text(entry);
    for (const char* line : {"\nExec=quorvane\n", "\nIcon=quorvane\n",
                             "\nName=", "\nComment=", "\nCategories=", "\nKeywords="})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

// Whether `text` names `option` as a word of its own ("--help" is not named
// by "--help-all").
bool names(const std::string& text, const std::string& option) {
    for (std::size_t at = text.find(option); at != std::string::npos;
         at = text.find(option, at + 1)) {
        const std::size_t end = at + option.size();
        const bool word_ends = end == text.size() || !(std::isalnum(text[end]) || text[end] == '-');
        const bool word_starts = at == 0 || !(std::isalnum(text[at - 1]) || text[at - 1] == '-');
        if (word_starts && word_ends) return true;
    }
    return false;
}

std::vector<std::string> options_in(const std::string& help) {
    std::vector<std::string> out;
    const std::regex option("--[a-z][a-z0-9-]*");
    for (std::sregex_iterator it(help.begin(), help.end(), option), end; it != end; ++it)
        if (std::find(out.begin(), out.end(), it->str()) == out.end()) out.push_back(it->str());
    return out;
}

// Each page renders without a warning, has its sections, and names every
// option its program's help lists.
TEST(Install, EachManualPageRendersAndNamesEveryOptionOfItsHelp) {
    const InstalledTree tree;
    ASSERT_TRUE(tree.installed()) << tree.message();
    struct Page {
        const char* program;
        const char* help_option;
        std::vector<std::string> sections;
        std::size_t least_options;
    };
    const Page pages[] = {
        {"quorvane",
         "--help",
         {"NAME", "SYNOPSIS", "DESCRIPTION", "WINDOW KEYS", "EXIT STATUS", "FILES", "EXAMPLES"},
         14},
        {"qvres",
         "--help-all",
         {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "EXAMPLES"},
         4},
    };
    const TempDir folder;
    for (const Page& p : pages) {
        SCOPED_TRACE(p.program);
        const RunResult help =
            run_child({tree.prefix() + "/bin/" + p.program, p.help_option}, folder);
        ASSERT_EQ(help.status, 0) << help.err;
        const std::vector<std::string> options = options_in(help.out);
        EXPECT_GE(options.size(), p.least_options) << help.out;

        const std::string page = tree.prefix() + "/share/man/man1/" + p.program + ".1";
        std::vector<std::string> env = plain_env;
        env.insert(env.end(), {"MANWIDTH=100", "MANPAGER=cat", "PAGER=cat"});
        const RunResult man = run_child({QV_MAN, "--warnings", "-l", page}, folder, env);
        ASSERT_EQ(man.status, 0) << man.err;
        EXPECT_EQ(man.err, "");
        for (const std::string& section : p.sections)
            EXPECT_NE(man.out.find("\n" + section + "\n"), std::string::npos) << section;
        for (const std::string& option : options)
            EXPECT_TRUE(names(man.out, option)) << option << " is not in the page:\n" << man.out;
    }
}

} // namespace
