/*
 * Writes a capture folder in which each frame that changes becomes a numbered indexed PNG and one
 * tab-separated line of an index file. check_folder inspects a folder and changes nothing, while
 * open creates the folder, deletes an earlier capture's files and starts the index with its
 * header. Both refuse a folder holding anything else, because both use earlier_capture to sort its
 * entries into capture files and foreign ones. frame compares each frame against its own copy of
 * the last one written and writes only when the pixels or the DAC differ. close finishes the
 * index, and the destructor closes it if close was never called.
 */
#include "platform/sinks/capture_sink.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/files/png_file.h"
#include "platform/machine/process.h"
#include "platform/machine/vga.h"
#include "platform/sound/sound_kit.h"

namespace platform {

namespace {

constexpr const char* index_file = "frames.tsv";
// The columns match, in order, the fields that capture_index_line prints for each frame.
constexpr const char* index_header = "frame\ttime_ms\tmode\torder\trow\n";

// A name that a capture writes: frames.tsv, or a frame number of six digits
// or more and ".png".
bool capture_file_name(std::string_view name) {
    if (name == index_file) return true;
    constexpr std::string_view png = ".png";
    // Six digits at least before the suffix: "000042.png" (ten characters) passes this test, while
    // "42.png" (six) is shorter than 6 + 4 and fails.
    if (name.size() < 6 + png.size() || name.substr(name.size() - png.size()) != png) return false;
    // Every character before ".png" must be a digit, so "00a042.png" is foreign; longer numbers
    // such as "1234567.png" still count, as the %06 format widens past six digits.
    for (const char c : name.substr(0, name.size() - png.size()))
        if (c < '0' || c > '9') return false;
    return true;
}

// closedir also closes the descriptor that fdopendir took over.
struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

// The files of an earlier capture in the open folder `dir_fd`, sorted; or
// false with `error` naming the first entry, by name, that is anything else.
// Entries are looked at, never followed: a link is not a capture's file.
bool earlier_capture(int dir_fd, const std::string& dir, std::vector<std::string>& files,
                     std::string& error) {
    // fdopendir takes ownership of the descriptor it is given, so it gets a duplicate, and the
    // caller's dir_fd stays open for fstatat here and unlinkat in open.
    const int list_fd = ::dup(dir_fd);
    std::unique_ptr<DIR, DirCloser> list(list_fd >= 0 ? ::fdopendir(list_fd) : nullptr);
    if (!list) {
        // When fdopendir fails, nothing owns the duplicate yet, so it is closed here.
        if (list_fd >= 0) ::close(list_fd);
        error = "--capture: cannot read the folder " + dir + ": " + std::strerror(errno);
        return false;
    }
    std::vector<std::pair<std::string, const char*>> foreign; // name, what it is
    files.clear();
    while (const dirent* e = ::readdir(list.get())) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        // AT_SYMLINK_NOFOLLOW classifies a link as a link rather than as what it points to; an
        // entry removed between readdir and fstatat is simply skipped.
        if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue; // gone
        // Both tests are needed: a folder named 000001.png is still foreign.
        if (S_ISREG(st.st_mode) && capture_file_name(name))
            files.push_back(name);
        else
            foreign.emplace_back(name, S_ISDIR(st.st_mode)   ? "the folder "
                                       : S_ISLNK(st.st_mode) ? "the link "
                                                             : "");
    }
    if (foreign.empty()) {
        std::sort(files.begin(), files.end());
        return true;
    }
    // Pairs compare by name first, so the entry reported is the alphabetically first one whatever
    // order readdir returned.
    std::sort(foreign.begin(), foreign.end());
    error = "--capture: " + dir + " holds " + foreign.front().second + foreign.front().first +
            ", which no capture writes; name an empty folder, a new one, or one that holds only "
            "an earlier capture (NNNNNN.png and frames.tsv), which is replaced";
    return false;
}

// The folder as named (a link to a folder is taken as that folder, as any
// program writing into a path takes it); -1 with errno when it is not there
// or not a folder.
int open_folder(const std::string& dir) {
    return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

} // namespace

CaptureSink::~CaptureSink() {
    if (index_) std::fclose(index_);
}

bool CaptureSink::check_folder(const std::string& dir, std::string& error) {
    const int fd = open_folder(dir);
    if (fd < 0) {
        // Only a missing folder is accepted without inspection; any other error, such as a plain
        // file with that name (ENOTDIR), is refused.
        if (errno == ENOENT) return true; // made when the capture opens
        error = "--capture: cannot create the folder " + dir + ": " + std::strerror(errno);
        return false;
    }
    std::vector<std::string> files;
    const bool ok = earlier_capture(fd, dir, files, error);
    ::close(fd);
    return ok;
}

bool CaptureSink::open(const std::string& dir, std::string& error) {
    std::error_code ec;
    // create_directories reports no error when the folder already exists, so only real failures
    // set ec.
    std::filesystem::create_directories(dir, ec);
    const int fd = open_folder(dir);
    // ec covers a failure to create the folder; fd < 0 covers a path that exists but cannot be
    // opened as a folder.
    if (ec || fd < 0) {
        error = "--capture: cannot create the folder " + dir + ": " +
                (ec ? ec.message() : std::string(std::strerror(errno)));
        if (fd >= 0) ::close(fd);
        return false;
    }
    // An earlier capture goes first: its frames must not pass for this one's.
    std::vector<std::string> earlier;
    bool ok = earlier_capture(fd, dir, earlier, error);
    // Removal stops at the first failure because ok turns false; ENOENT is tolerated because a
    // file may vanish between listing and removal.
    for (std::size_t i = 0; ok && i < earlier.size(); ++i) {
        if (::unlinkat(fd, earlier[i].c_str(), 0) != 0 && errno != ENOENT) {
            error = "--capture: cannot remove the earlier capture's " + earlier[i] + " in " + dir +
                    ": " + std::strerror(errno);
            ok = false;
        }
    }
    ::close(fd);
    if (!ok) return false;
    // dir_ is set only once the folder is known to be usable; frame builds each PNG path from it.
    dir_ = dir;
    const std::string index_path = (std::filesystem::path(dir) / index_file).string();
    // The old frames.tsv was already unlinked, so this creates a fresh file.
    index_ = std::fopen(index_path.c_str(), "wb");
    // The header is flushed at once, so a write failure shows up here rather than at the first
    // frame; if it fails, index_ stays open and the destructor closes it.
    if (!index_ || std::fputs(index_header, index_) < 0 || std::fflush(index_) != 0) {
        error = "--capture: cannot write " + index_path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::string capture_index_line(const Frame& f, bool song_playing, int order, int row) {
    // Room for two 64-bit numbers (at most 20 characters each), the mode, two ints and four tabs.
    char line[96];
    // For example, frame 42 at 700 ms in mode 13h with no song gives "42\t700\t13h\t-1\t-1"; any
    // mode other than mode_planar16 prints as 13h.
    std::snprintf(line, sizeof line, "%" PRId64 "\t%" PRId64 "\t%s\t%d\t%d", f.number,
                  std::int64_t(ticks_to_ms(f.time)), f.mode == mode_planar16 ? "12h" : "13h",
                  song_playing ? order : -1, song_playing ? row : -1);
    return line;
}

void CaptureSink::frame(const Frame& f) {
    // Frames that arrive before a successful open, or that have no size, are dropped.
    if (!index_ || f.width <= 0 || f.height <= 0) return;
    const std::size_t count = std::size_t(f.width) * std::size_t(f.height);
    // The first frame is always written because written_ is 0; equal width and an equal pixel
    // count imply an equal height, so the height needs no test of its own.
    if (written_ > 0 && f.width == last_width_ && last_pixels_.size() == count &&
        std::memcmp(last_pixels_.data(), f.pixels, count) == 0 &&
        std::memcmp(last_dac_.data(), f.dac, 768) == 0)
        return;
    // The copy serves both as the next comparison's reference and as the PNG's pixels.
    last_pixels_.assign(f.pixels, f.pixels + count);
    last_dac_.assign(f.dac, f.dac + 768);
    last_width_ = f.width;

    IndexedPng png;
    png.width = f.width;
    png.height = f.height;
    png.pixels = last_pixels_;
    png.palette.resize(768);
    for (std::size_t i = 0; i < 768; ++i)
        png.palette[i] = dac_to_8bit(f.dac[i]);
    char name[32];
    // Frame 42 becomes "000042.png"; numbers above 999999 simply get more digits.
    std::snprintf(name, sizeof name, "%06" PRId64 ".png", f.number);
    const std::string path = (std::filesystem::path(dir_) / name).string();
    std::string error;
    if (!write_indexed_png(path, png, error)) {
        std::fprintf(stderr, "--capture: %s\n", error.c_str());
        // The program stops rather than skipping the frame, so that no PNG is missing from the
        // sequence.
        program_exit(1);
    }
    SoundPlayInfo info{};
    // With no song playing, the play info is not used, and capture_index_line prints -1 for both
    // order and row.
    const bool playing = sound_host_play_info(&info);
    const std::string line = capture_index_line(f, playing, info.position, info.row) + "\n";
    // Flushing after every line keeps the index in step with the PNGs already written if the
    // program stops.
    if (std::fputs(line.c_str(), index_) < 0 || std::fflush(index_) != 0) {
        std::fprintf(stderr, "--capture: cannot write frames.tsv in %s: %s\n", dir_.c_str(),
                     std::strerror(errno));
        program_exit(1);
    }
    ++written_;
}

bool CaptureSink::close(std::string& error) {
    if (!index_) return true;
    const bool ok = std::fclose(index_) == 0;
    // index_ is cleared even when fclose failed, so the destructor never closes the stream a
    // second time.
    index_ = nullptr;
    if (!ok) error = "--capture: cannot finish frames.tsv in " + dir_ + ": " + std::strerror(errno);
    return ok;
}

} // namespace platform
