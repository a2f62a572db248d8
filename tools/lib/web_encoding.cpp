/*
 * Implements the site's encodings on top of zlib. gzip_compress deflates a whole buffer in one
 * call. base64, html_escaped, json_string and script_text rewrite text one character or byte group
 * at a time. ContentName chains zlib's crc32 over each name, size and content, so the same files
 * added in the same order give the same eight hex digits.
 */
#include "tools/lib/web_encoding.h"

#include <cstdio>
#include <zlib.h>

namespace qvtools {

Bytes gzip_compress(const Bytes& data, int level) {
    z_stream s{};
    // 15 window bits, plus 16: a gzip header and trailer instead of zlib's.
    if (deflateInit2(&s, level, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // deflateBound gives the most deflate can produce for this input; the extra 32 bytes are
    // headroom, so one Z_FINISH call can finish the stream.
    Bytes out(deflateBound(&s, uLong(data.size())) + 32);
    s.next_in = const_cast<Bytef*>(data.data());
    s.avail_in = uInt(data.size());
    s.next_out = out.data();
    s.avail_out = uInt(out.size());
    const int status = deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    // Any result other than Z_STREAM_END gives an empty vector, which callers read as failure.
    return status == Z_STREAM_END ? out : Bytes{};
}

std::string base64(const Bytes& data) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Each three bytes, 24 bits, make four digits of six bits each.
    for (; i + 3 <= data.size(); i += 3) {
        const std::uint32_t v = std::uint32_t(data[i]) << 16 | std::uint32_t(data[i + 1]) << 8 |
                                std::uint32_t(data[i + 2]);
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += digits[(v >> 6) & 63];
        out += digits[v & 63];
    }
    // One leftover byte gives two digits and "==", two give three digits and "=", e.g. "M" gives
    // "TQ==" and "Ma" gives "TWE=".
    if (const std::size_t left = data.size() - i; left > 0) {
        std::uint32_t v = std::uint32_t(data[i]) << 16;
        if (left == 2) v |= std::uint32_t(data[i + 1]) << 8;
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += left == 2 ? digits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string html_escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string script_text(std::string_view source) {
    // Whether `at` starts "/script", with the letters in any case, as the
    // HTML parser compares them.
    const auto closes = [&](std::size_t at) {
        static constexpr std::string_view tag = "/script";
        // at is at most source.size(), because i < size, so the subtraction cannot wrap.
        if (source.size() - at < tag.size()) return false;
        for (std::size_t k = 0; k < tag.size(); ++k) {
            const char c = source[at + k];
            if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != tag[k]) return false;
        }
        return true;
    };
    std::string out;
    out.reserve(source.size());
    for (std::size_t i = 0; i < source.size(); ++i) {
        out += source[i];
        // The backslash goes right after '<', so "</SCRIPT" becomes "<\/SCRIPT"; "<!--" is matched
        // exactly.
        if (source[i] == '<' && (closes(i + 1) || source.substr(i + 1, 3) == "!--")) out += '\\';
    }
    return out;
}

void ContentName::add(std::string_view name, const Bytes& content) {
    // Name, then "\nSIZE\n", then content feed one running CRC. The size line separates each name
    // from its content, so "ab" with content "c" and "a" with content "bc" hash different input.
    crc_ = crc32(crc_, reinterpret_cast<const Bytef*>(name.data()), uInt(name.size()));
    // Appended piece by piece: GCC 12 at -O3 takes "\n" + std::string for an
    // overlapping copy (-Wrestrict).
    std::string size = "\n";
    size += std::to_string(content.size());
    size += '\n';
    crc_ = crc32(crc_, reinterpret_cast<const Bytef*>(size.data()), uInt(size.size()));
    crc_ = crc32(crc_, content.data(), uInt(content.size()));
}

std::string ContentName::hex() const {
    char text[9];
    // crc_ is an unsigned long and may be wider than 32 bits, so it is masked; zeros pad the
    // result to eight digits.
    std::snprintf(text, sizeof text, "%08lx", crc_ & 0xffffffffUL);
    return text;
}

} // namespace qvtools
