// Frame captures (--capture DIR): every frame whose pixels or palette differ
// from the last one written becomes DIR/NNNNNN.png (NNNNNN the frame number),
// an 8-bit indexed PNG of DAC indices with the 256 DAC entries as its
// palette, and one line of DIR/frames.tsv:
//   frame<TAB>time_ms<TAB>mode<TAB>order<TAB>row
// with the mode as 13h or 12h and the song's order and row (-1 -1 with no
// song playing).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/sinks/frame_sink.h"

namespace platform {

class CaptureSink : public FrameSink {
  public:
    CaptureSink() = default;
    CaptureSink(const CaptureSink&) = delete;
    CaptureSink& operator=(const CaptureSink&) = delete;
    ~CaptureSink() override;

    // Whether DIR can take a capture, changing nothing: it is missing (it
    // will be made), empty, or holds only an earlier capture, whose
    // NNNNNN.png frames and frames.tsv are regular files.  Anything else in
    // it (another file, a folder, a link) is named in `error`.
    static bool check_folder(const std::string& dir, std::string& error);
    // Creates DIR if missing, removes an earlier capture from it (nothing
    // else: a folder holding anything else is refused as check_folder does)
    // and starts frames.tsv with its header.  False with a message when the
    // folder cannot be made, cleared or written.
    bool open(const std::string& dir, std::string& error);
    // Writes the frame if it differs from the last one written.  A failure to
    // write ends the program with a message (status 1): a capture with holes
    // would pass for a complete one.
    void frame(const Frame& f) override;
    // Flushes and closes frames.tsv; false with a message if that failed.
    bool close(std::string& error);

    std::int64_t frames_written() const { return written_; }

  private:
    std::string dir_;
    std::FILE* index_ = nullptr;
    std::vector<std::uint8_t> last_pixels_;
    std::vector<std::uint8_t> last_dac_;
    int last_width_ = 0;
    std::int64_t written_ = 0;
};

// The capture line for one frame, without its newline.
std::string capture_index_line(const Frame& f, bool song_playing, int order, int row);

} // namespace platform
