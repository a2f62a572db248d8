/*
 * Writes each shown frame that differs from the last one written as a numbered indexed PNG in one
 * folder, and adds one line for it to frames.tsv with its number, time in milliseconds, video
 * mode, and the song's order and row. open must succeed first; until then, and after close, frame
 * does nothing. A frame whose pixels, width and DAC all match the last written frame is skipped. A
 * failed write during frame ends the program with status 1; close reports only whether the index
 * file could be finished.
 */
#include "platform/capture_sink.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <filesystem>

#include "platform/png_file.h"
#include "platform/process.h"
#include "platform/sound.h"
#include "platform/vga.h"

namespace platform {

namespace {
// Its columns are the fields of capture_index_line, in the same order.
constexpr const char* index_header = "frame\ttime_ms\tmode\torder\trow\n";
}

CaptureSink::~CaptureSink() {
    if (index_) std::fclose(index_);
}

bool CaptureSink::open(const std::string& dir, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // A path that exists but is not a folder, with no error code, gets the "a file is in the way"
    // message.
    if (ec || !std::filesystem::is_directory(dir)) {
        error = "--capture: cannot create the folder " + dir +
                (ec ? ": " + ec.message() : std::string(": a file is in the way"));
        return false;
    }
    dir_ = dir;
    const std::string index_path = (std::filesystem::path(dir) / "frames.tsv").string();
    index_ = std::fopen(index_path.c_str(), "wb");
    // The header is written and flushed here, so a folder that cannot be written fails at open
    // rather than at the first frame.
    if (!index_ || std::fputs(index_header, index_) < 0 || std::fflush(index_) != 0) {
        error = "--capture: cannot write " + index_path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::string capture_index_line(const Frame& f, bool song_playing, int order, int row) {
    // 96 bytes is enough: two 64-bit numbers of at most 20 characters, a 3-character mode, two
    // ints of at most 11 and four tabs make 69.
    char line[96];
    std::snprintf(line, sizeof line, "%" PRId64 "\t%" PRId64 "\t%s\t%d\t%d", f.number,
                  std::int64_t(ticks_to_ms(f.time)), f.mode == mode_planar16 ? "12h" : "13h",
                  song_playing ? order : -1, song_playing ? row : -1);
    return line;
}

void CaptureSink::frame(const Frame& f) {
    if (!index_ || f.width <= 0 || f.height <= 0) return;
    const std::size_t count = std::size_t(f.width) * std::size_t(f.height);
    // written_ > 0 makes the first frame always written. Width is compared as well as size,
    // because 320 x 200 and 640 x 100 have the same 64000 pixels but are different pictures.
    if (written_ > 0 && f.width == last_width_ && last_pixels_.size() == count &&
        std::memcmp(last_pixels_.data(), f.pixels, count) == 0 &&
        std::memcmp(last_dac_.data(), f.dac, 768) == 0)
        return;
    // These copies are what the next frame is compared against.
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
    // Six zero-padded digits keep the names in frame order, e.g. frame 42 gives 000042.png.
    std::snprintf(name, sizeof name, "%06" PRId64 ".png", f.number);
    const std::string path = (std::filesystem::path(dir_) / name).string();
    std::string error;
    if (!write_indexed_png(path, png, error)) {
        std::fprintf(stderr, "--capture: %s\n", error.c_str());
        program_exit(1);
    }
    SoundPlayInfo info{};
    const bool playing = sound_host_play_info(&info);
    const std::string line = capture_index_line(f, playing, info.position, info.row) + "\n";
    // The index is flushed after every line, so it lists every PNG written even if the program
    // ends without close.
    if (std::fputs(line.c_str(), index_) < 0 || std::fflush(index_) != 0) {
        std::fprintf(stderr, "--capture: cannot write frames.tsv in %s: %s\n", dir_.c_str(),
                     std::strerror(errno));
        program_exit(1);
    }
    ++written_;
}

bool CaptureSink::close(std::string& error) {
    // A sink never opened or already closed reports success; index_ is set to null so the
    // destructor cannot close it again.
    if (!index_) return true;
    const bool ok = std::fclose(index_) == 0;
    index_ = nullptr;
    if (!ok) error = "--capture: cannot finish frames.tsv in " + dir_ + ": " + std::strerror(errno);
    return ok;
}

} // namespace platform
