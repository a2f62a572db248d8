/*
 * Finds which parts of an S3M module lie past the end of its bytes. Layout wraps the buffer and
 * answers bounds questions. cut_off_parts reads the three counts from the header and checks that
 * the pointer table fits. It then walks every pattern and every instrument's sample, counting
 * those not wholly present and remembering the first of each. Its result is an empty string when
 * nothing is cut, or a clause naming what is missing.
 */
#include "tools/lib/s3m_layout.h"

#include "tools/lib/s3m_writer.h"

namespace s3m {

namespace {

// The file's bytes, read with every offset checked against its end.
class Layout {
  public:
    Layout(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // Written as length <= size_ - at so at + length cannot overflow; an at past the end fails.
    bool holds(std::size_t at, std::size_t length) const {
        return at <= size_ && length <= size_ - at;
    }
    // u8, u16 and u32 do no checking; callers call holds first.
    std::uint8_t u8(std::size_t at) const { return data_[at]; }
    std::uint16_t u16(std::size_t at) const {
        return std::uint16_t(data_[at] | (data_[at + 1] << 8));
    }
    std::uint32_t u32(std::size_t at) const {
        return std::uint32_t(u16(at)) | (std::uint32_t(u16(at + 2)) << 16);
    }

    // Whether the pattern at `at` holds all its rows before the end.
    bool whole_pattern(std::size_t at) const {
        // The 2-byte length is skipped, not trusted: the rows are walked byte by byte instead.
        if (!holds(at, 2)) return false;
        at += 2;
        for (int row = 0; row < rows_per_pattern; ++row) {
            for (;;) {
                if (!holds(at, 1)) return false;
                const std::uint8_t what = u8(at++);
                if (what == 0) break;
                // The low bits of the cell's first byte hold the channel and are ignored. A first
                // byte of 0xE0 skips 2 + 1 + 2 = 5 bytes, and a skip past the end is caught by the
                // next holds.
                at += (what & cell_note ? 2 : 0) + (what & cell_volume ? 1 : 0) +
                      (what & cell_effect ? 2 : 0);
            }
        }
        return true;
    }

    // Whether the instrument whose header is at `at` has its header and, for
    // a sample, all its data before the end.
    bool whole_instrument(std::size_t at) const {
        if (!holds(at, instrument_header_size)) return false;
        // An instrument that is not a sample is whole once its header fits.
        if (u8(at) != sample_kind) return true;
        // A 24-bit paragraph number; times 16 it is the byte offset of the sample data.
        const std::size_t paragraph = (std::size_t(u8(at + sample_paragraph_high_at)) << 16) |
                                      u16(at + sample_paragraph_low_at);
        const std::uint8_t flags = u8(at + sample_flags_at);
        // 1000 samples that are 16-bit and stereo take 1000 * 2 * 2 = 4000 bytes.
        const std::size_t bytes = std::size_t(u32(at + sample_length_at)) *
                                  (flags & sample_16_bit ? 2 : 1) * (flags & sample_stereo ? 2 : 1);
        return holds(paragraph * 16, bytes);
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
};

std::string at_byte(std::size_t at) {
    return ", at byte " + std::to_string(at);
}

} // namespace

std::string cut_off_parts(const std::uint8_t* data, std::size_t size) {
    const Layout file(data, size);
    if (!file.holds(0, header_size)) return "its header";
    const std::size_t orders = file.u16(order_count_at);
    const std::size_t instruments = file.u16(instrument_count_at);
    const std::size_t patterns = file.u16(pattern_count_at);
    // The order list starts at 0x60 and is `orders` bytes long; the pointer table follows
    // directly.
    const std::size_t pointers = header_size + orders;
    if (!file.holds(pointers, 2 * (instruments + patterns)))
        return "the table of its instruments and patterns";

    std::size_t patterns_cut = 0, first_pattern = 0, first_pattern_at = 0;
    for (std::size_t i = 0; i < patterns; ++i) {
        // Pattern pointers come after all the instrument pointers.
        const std::size_t at = std::size_t(file.u16(pointers + 2 * (instruments + i))) * 16;
        if (at == 0 || file.whole_pattern(at)) continue; // 0: an empty pattern
        // Records the index and byte offset of the first cut pattern only.
        if (patterns_cut++ == 0) first_pattern = i, first_pattern_at = at;
    }
    std::size_t instruments_cut = 0, first_instrument = 0;
    for (std::size_t i = 0; i < instruments; ++i) {
        const std::size_t at = std::size_t(file.u16(pointers + 2 * i)) * 16;
        if (file.whole_instrument(at)) continue;
        if (instruments_cut++ == 0) first_instrument = i;
    }

    std::string parts;
    if (patterns_cut > 0)
        parts = std::to_string(patterns_cut) + " of its " + std::to_string(patterns) +
                " patterns (from pattern " + std::to_string(first_pattern) +
                at_byte(first_pattern_at) + ")";
    if (instruments_cut > 0)
        parts += std::string(parts.empty() ? "" : " and ") + "the samples of " +
                 std::to_string(instruments_cut) + " of its " + std::to_string(instruments) +
                 " instruments (from instrument " + std::to_string(first_instrument + 1) + ")";
    return parts;
}

} // namespace s3m
