#include "fixed/debug_text.hpp"

#include <algorithm>
#include <charconv>

namespace kobrant::dbg {

void put_int(std::string& out, std::int64_t v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

void put_uint(std::string& out, std::uint64_t v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

bool escaped_code_point(std::uint32_t c) {
  const CodeRange* end = kEscapedRanges + kEscapedRangeCount;
  // The last range that starts at or before c.
  const CodeRange* r = std::upper_bound(kEscapedRanges, end, c,
                                        [](std::uint32_t x, const CodeRange& range) { return x < range.first; });
  return r != kEscapedRanges && c <= (r - 1)->last;
}

namespace {

void put_unicode_escape(std::string& out, std::uint32_t c) {
  char buf[8];
  const auto r = std::to_chars(buf, buf + sizeof buf, c, 16);
  out.append("\\u{", 3);
  out.append(buf, static_cast<std::size_t>(r.ptr - buf));
  out += '}';
}

bool utf8_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The code point of a well-formed UTF-8 sequence at s[i] and its length, or length 0 when the
// bytes there are not one (a stray byte, an overlong form, a surrogate, past U+10FFFF).
std::pair<std::uint32_t, std::size_t> decode_utf8(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  std::size_t len = 0;
  std::uint32_t c = 0;
  std::uint32_t least = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, c = b0 & 0x1Fu, least = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, c = b0 & 0x0Fu, least = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, c = b0 & 0x07u, least = 0x10000;
  } else {
    return {0, 0};
  }
  if (s.size() - i < len) return {0, 0};
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if (!utf8_continuation(b)) return {0, 0};
    c = (c << 6) | (b & 0x3Fu);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0, 0};
  return {c, len};
}

}  // namespace

void put_text(std::string& out, std::string_view s) {
  out += '"';
  std::size_t i = 0;
  while (i < s.size()) {
    // Runs of characters that print as themselves are copied whole.
    std::size_t j = i;
    while (j < s.size()) {
      const auto b = static_cast<unsigned char>(s[j]);
      if (b < 0x20 || b >= 0x7F || b == '"' || b == '\\') break;
      ++j;
    }
    out.append(s.data() + i, j - i);
    if (j == s.size()) break;
    i = j;
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      switch (b) {
        case '"': out.append("\\\"", 2); break;
        case '\\': out.append("\\\\", 2); break;
        case '\0': out.append("\\0", 2); break;
        case '\t': out.append("\\t", 2); break;
        case '\n': out.append("\\n", 2); break;
        case '\r': out.append("\\r", 2); break;
        default: put_unicode_escape(out, b); break;
      }
      ++i;
      continue;
    }
    const auto [c, len] = decode_utf8(s, i);
    if (len == 0) {
      // Not UTF-8 (the readers only keep UTF-8 texts): the byte shows as the replacement
      // character, so the text stays one valid line.
      out.append("\xEF\xBF\xBD", 3);
      ++i;
      continue;
    }
    if (escaped_code_point(c)) put_unicode_escape(out, c);
    else out.append(s.data() + i, len);
    i += len;
  }
  out += '"';
}

}  // namespace kobrant::dbg
