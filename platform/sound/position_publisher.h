// Where the song is, frame by frame, handed from the thread that renders to
// the show's thread without a lock.
//
// The renderer publishes, after every small sub-chunk, the song point
// (order, pattern, row) of the last frame it rendered.  A device publishes
// its clock: which frame the listener hears at a given instant.  The reader
// asks for the frame heard now and takes the point published for the newest
// frame at or before it, so it never runs ahead of what is heard.
//
// One writer thread at a time, any number of readers.  Writers never wait;
// readers retry in the rare case a write overlapped their read.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace platform::sound {

struct SongPoint {
    std::int32_t order = 0;
    std::int32_t pattern = 0;
    std::int32_t row = 0;
    friend bool operator==(const SongPoint&, const SongPoint&) = default;
};

class PositionPublisher {
  public:
    // About 2.7 s of history at 32-frame sub-chunks and 48 kHz.
    static constexpr std::size_t capacity = 4096;

    explicit PositionPublisher(int sample_rate);

    // Writer side.  Forgets everything: until the first publish every frame
    // reads as `start`, and the frame heard is -1.
    void reset(SongPoint start);
    // `frame` is the index of the last frame rendered; it grows with every call.
    void publish(std::int64_t frame, SongPoint point);
    // The listener hears `frame` at `at_ns` (steady clock); it moves on in
    // real time from there, but never beyond `max_frame`.
    void set_clock(std::int64_t frame, std::int64_t at_ns, std::int64_t max_frame);

    // Reader side.
    SongPoint at_frame(std::int64_t frame) const;
    std::int64_t heard_frame(std::int64_t now_ns) const;
    std::int64_t newest_frame() const;

  private:
    struct Entry {
        std::atomic<std::int64_t> frame{0};
        std::atomic<std::int32_t> order{0};
        std::atomic<std::int32_t> pattern{0};
        std::atomic<std::int32_t> row{0};
    };

    void write_begin(std::atomic<std::uint64_t>& seq);
    void write_end(std::atomic<std::uint64_t>& seq);

    int rate_;
    std::atomic<std::uint64_t> entries_seq_{0};
    std::atomic<std::uint64_t> count_{0}; // entries published since reset
    Entry entries_[capacity];

    std::atomic<std::uint64_t> clock_seq_{0};
    std::atomic<std::int64_t> clock_frame_{-1};
    std::atomic<std::int64_t> clock_ns_{0};
    std::atomic<std::int64_t> clock_max_{-1};
};

} // namespace platform::sound
