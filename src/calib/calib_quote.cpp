/*
 * Renders a text as a double-quoted, escaped string for messages. The prefix form first cuts a
 * long text to its shown part and then appends the shown-suffix text after the closing quote.
 */
#include "calib/calib_quote.hpp"

#include <cstdio>
#include <string>

#include "json/found.hpp"

namespace kobrant {

std::string calib_quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      case '\n': out += "\\n"; continue;
      default: break;
    }
    unsigned code = 0;
    if (c < 0x20 || c == 0x7f) {
      code = c;
    } else if (c == 0xc2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      code = static_cast<unsigned char>(text[++i]);  // a C1 control, U+0080 to U+009F
    } else {
      out += static_cast<char>(c);
      continue;
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\u{%x}", code);
    out += buf;
  }
  out += '"';
  return out;
}

std::string calib_quoted_prefix(std::string_view text, std::size_t limit) {
  const json::Shown s = json::shown(text, limit);
  return calib_quoted(s.part) + s.more;
}

}  // namespace kobrant
