/*
 * Turns an offending value into the phrase a message names it by, such as integer `5` or a quoted,
 * escaped string, and wraps such phrases in the shared refusal templates. Text from the input
 * passes through shown first, so a long string or variant name is cut to kShownBytes bytes at a
 * character boundary and followed by its full length. found describes a kept Value and
 * found_number a number the cursor has just parsed. Both end in the same per-kind wording, so text
 * readers and kept-value readers refuse the same input with the same words.
 */
#include "json/found.hpp"

#include <cstdio>

#include "json/format.hpp"
#include "json/value.hpp"

namespace kobrant::json {

Shown shown(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return Shown{text, {}};
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return Shown{text.substr(0, cut), "... (" + std::to_string(text.size()) + " bytes)"};
}

std::string shown_text(std::string_view text) {
  Shown s = shown(text);
  return std::string(s.part) + s.more;
}

std::string found_bool(bool value) { return value ? "boolean `true`" : "boolean `false`"; }
std::string found_uint(std::uint64_t value) { return "integer `" + std::to_string(value) + "`"; }
std::string found_int(std::int64_t value) { return "integer `" + std::to_string(value) + "`"; }
std::string found_float(double value) { return "floating point `" + format_float(value) + "`"; }

std::string found_string(std::string_view whole) {
  // Quoted, with quotes, backslashes and control characters escaped so the message stays
  // one readable line.
  const Shown s = shown(whole);
  const std::string_view text = s.part;
  std::string out = "string \"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '\0': out += "\\0"; continue;
      default: break;
    }
    std::uint32_t cp = c;
    if (c == 0xC2 && i + 1 < text.size()) {
      unsigned char c1 = static_cast<unsigned char>(text[i + 1]);
      if (c1 >= 0x80 && c1 <= 0x9F) {
        cp = c1;  // a C1 control character
        ++i;
      } else {
        out.push_back(static_cast<char>(c));
        continue;
      }
    }
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(cp));
      out += buf;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  out.push_back('"');
  // The cut marker goes after the closing quote, outside the quoted part.
  out += s.more;
  return out;
}

std::string found_number(const Number& n) {
  switch (n.cls) {
    case Number::Class::UInt: return found_uint(n.u);
    case Number::Class::Int: return found_int(n.i);
    case Number::Class::Float: break;
  }
  return found_float(n.f);
}

std::string found(const Value& value) {
  switch (value.kind()) {
    case Kind::Null: return "null";
    case Kind::Bool: return found_bool(*value.as_bool());
    case Kind::UInt: return found_uint(*value.as_uint());
    case Kind::Int: return found_int(*value.as_int());
    case Kind::Float: return found_float(*value.as_float());
    case Kind::String: return found_string(*value.as_string());
    case Kind::Array: return "sequence";
    case Kind::Object: return "map";
  }
  return "null";
}

std::string invalid_type(std::string_view found, std::string_view expected) {
  std::string out = "invalid type: ";
  out += found;
  out += ", expected ";
  out += expected;
  return out;
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  std::string out = "invalid value: ";
  out += found;
  out += ", expected ";
  out += expected;
  return out;
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  std::string out = "invalid length ";
  out += std::to_string(length);
  out += ", expected ";
  out += expected;
  return out;
}

std::string missing_field(std::string_view key) {
  std::string out = "missing field `";
  out += key;
  out += "`";
  return out;
}

std::string duplicate_field(std::string_view key) {
  std::string out = "duplicate field `";
  out += key;
  out += "`";
  return out;
}

std::string unknown_variant(std::string_view name, const std::string_view* names, std::size_t count) {
  // Only the offered name is cut to kShownBytes; the declared names are always written whole. An
  // empty name list gives: unknown variant `x`, there are no variants.
  const Shown s = shown(name);
  std::string out = "unknown variant `";
  out += s.part;
  out += "`";
  out += s.more;
  out += ", ";
  if (count == 0) {
    out += "there are no variants";
    return out;
  }
  out += "expected ";
  auto tick = [&](std::string_view n) {
    out += '`';
    out += n;
    out += '`';
  };
  if (count == 1) {
    tick(names[0]);
  } else if (count == 2) {
    tick(names[0]);
    out += " or ";
    tick(names[1]);
  } else {
    out += "one of ";
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) out += ", ";
      tick(names[i]);
    }
  }
  return out;
}

}  // namespace kobrant::json
