// The encodings a site is written in: gzip for what the page decompresses
// itself (DecompressionStream), base64 for bytes inside an HTML file, text
// made safe inside HTML and JSON, and a short name for a set of files'
// content.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qvtools {

using Bytes = std::vector<std::uint8_t>;

// A gzip member (RFC 1952) of `data` at zlib level `level`.
Bytes gzip_compress(const Bytes& data, int level = 9);

// Standard base64 (RFC 4648), padded, on one line.
std::string base64(const Bytes& data);

// Text for an HTML element's content or a quoted attribute: & < > " ' as
// character references.
std::string html_escaped(std::string_view text);

// A JSON string literal, quotes included.  Bytes above 127 pass as they are
// (UTF-8 text stays UTF-8).
std::string json_string(std::string_view text);

// A script's text placed inside an HTML <script> element: "</script" and
// "<!--", which would end or confuse the element, written as "<\/script" and
// "<\!--", which mean the same in any JavaScript string or regular
// expression that holds them.
std::string script_text(std::string_view source);

// Eight hexadecimal digits that change whenever a byte of the named files
// changes (CRC-32 over each name, size and content).  For naming a version
// of a site, not for security.
class ContentName {
  public:
    void add(std::string_view name, const Bytes& content);
    std::string hex() const;

  private:
    unsigned long crc_ = 0;
};

} // namespace qvtools
