/*
 * Reads a logo file's little-endian header and decides whether the logo can be shown, filling
 * Header and, on refusal, writing a one-line reason into why.
 */
#include "show/logo_layout.h"

#include <cstdio>

namespace {

std::uint16_t u16_at(const std::uint8_t* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}

} // namespace

namespace logo {

bool check_header(const std::uint8_t* data, std::uint32_t delivered, Header& header, char* why,
                  std::uint32_t why_size) {
    if (delivered < header_size) {
        std::snprintf(why, why_size, "%u bytes, shorter than the %u-byte header", delivered,
                      header_size);
        return false;
    }
    header.row_bytes = u16_at(data + row_bytes_at);
    header.rows = u16_at(data + rows_at);
    header.data_offset = u16_at(data + data_offset_at);
    // At most 65535 * 65535 * 3 + 65535: no overflow in 64 bits.
    const std::uint64_t end =
        std::uint64_t(header.data_offset) + std::uint64_t(planes) * header.rows * header.row_bytes;
    // Example: 50 bytes by 59 rows at offset 16 needs 16 + 3 × 59 × 50 = 8866 bytes, within a read
    // of 8992.
    if (end > delivered) {
        std::snprintf(why, why_size, "its planes need %llu bytes but only %u were read",
                      static_cast<unsigned long long>(end), delivered);
        return false;
    }
    // From byte column 30 and row 174 of mode 12h's 80-byte, 480-row screen, 50 bytes and 306 rows
    // are the most that fit.
    if (left_byte + header.row_bytes > display_row_bytes || top_row + header.rows > display_rows) {
        std::snprintf(why, why_size, "%u x %u pixels do not fit the screen from pixel (%u, %u)",
                      8u * header.row_bytes, unsigned(header.rows), 8u * left_byte, top_row);
        return false;
    }
    return true;
}

} // namespace logo
