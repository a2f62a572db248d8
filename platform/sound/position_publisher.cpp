#include "platform/sound/position_publisher.h"

#include <algorithm>
#include <limits>

namespace platform::sound {

namespace {
// A sequence lock without fences: the data is stored with release and loaded
// with acquire, so a reader that sees any of a write's data also sees that
// write's odd sequence number on its second look.  Free on x86, and a model
// that race detectors follow.
constexpr auto relaxed = std::memory_order_relaxed;
constexpr auto put = std::memory_order_release;
constexpr auto get = std::memory_order_acquire;
constexpr std::int64_t ns_per_second = 1'000'000'000;
} // namespace

PositionPublisher::PositionPublisher(int sample_rate) : rate_(sample_rate) {
    reset(SongPoint{});
}

// The sequence number is odd while a write is under way.
void PositionPublisher::write_begin(std::atomic<std::uint64_t>& seq) {
    seq.store(seq.load(relaxed) + 1, relaxed);
}

void PositionPublisher::write_end(std::atomic<std::uint64_t>& seq) {
    seq.store(seq.load(relaxed) + 1, std::memory_order_release);
}

void PositionPublisher::reset(SongPoint start) {
    write_begin(entries_seq_);
    count_.store(0, put);
    write_end(entries_seq_);
    publish(std::numeric_limits<std::int64_t>::min(), start);
    set_clock(-1, 0, -1);
}

void PositionPublisher::publish(std::int64_t frame, SongPoint point) {
    write_begin(entries_seq_);
    std::uint64_t n = count_.load(relaxed);
    Entry& e = entries_[n % capacity];
    e.frame.store(frame, put);
    e.order.store(point.order, put);
    e.pattern.store(point.pattern, put);
    e.row.store(point.row, put);
    count_.store(n + 1, put);
    write_end(entries_seq_);
}

void PositionPublisher::set_clock(std::int64_t frame, std::int64_t at_ns, std::int64_t max_frame) {
    write_begin(clock_seq_);
    clock_frame_.store(frame, put);
    clock_ns_.store(at_ns, put);
    clock_max_.store(max_frame, put);
    write_end(clock_seq_);
}

SongPoint PositionPublisher::at_frame(std::int64_t frame) const {
    for (;;) {
        std::uint64_t seq = entries_seq_.load(get);
        if (seq & 1) continue;
        std::uint64_t n = count_.load(get);
        SongPoint p;
        if (n > 0) {
            // Frames grow with the index: find the newest entry at or before
            // `frame` among those still held, or the oldest held.
            std::uint64_t lo = n > capacity ? n - capacity : 0;
            std::uint64_t hi = n - 1;
            if (entries_[lo % capacity].frame.load(get) <= frame) {
                while (lo < hi) {
                    std::uint64_t mid = lo + (hi - lo + 1) / 2;
                    if (entries_[mid % capacity].frame.load(get) <= frame)
                        lo = mid;
                    else
                        hi = mid - 1;
                }
            }
            const Entry& e = entries_[lo % capacity];
            p.order = e.order.load(get);
            p.pattern = e.pattern.load(get);
            p.row = e.row.load(get);
        }
        if (entries_seq_.load(relaxed) == seq) return p;
    }
}

std::int64_t PositionPublisher::heard_frame(std::int64_t now_ns) const {
    for (;;) {
        std::uint64_t seq = clock_seq_.load(get);
        if (seq & 1) continue;
        std::int64_t frame = clock_frame_.load(get);
        std::int64_t at = clock_ns_.load(get);
        std::int64_t max = clock_max_.load(get);
        if (clock_seq_.load(relaxed) != seq) continue;
        std::int64_t elapsed = std::max<std::int64_t>(now_ns - at, 0);
        // Seconds and the remainder apart, so that long gaps cannot overflow.
        std::int64_t moved =
            elapsed / ns_per_second * rate_ + elapsed % ns_per_second * rate_ / ns_per_second;
        return std::min(frame + moved, std::max(frame, max));
    }
}

std::int64_t PositionPublisher::newest_frame() const {
    for (;;) {
        std::uint64_t seq = entries_seq_.load(get);
        if (seq & 1) continue;
        std::uint64_t n = count_.load(get);
        std::int64_t f = n ? entries_[(n - 1) % capacity].frame.load(get)
                           : std::numeric_limits<std::int64_t>::min();
        if (entries_seq_.load(relaxed) == seq) return f;
    }
}

} // namespace platform::sound
