#pragma once
// How messages describe an offending value, and the message templates the readers share.
#include <cstdint>
#include <string>
#include <string_view>

#include "json/cursor.hpp"

namespace kobrant::json {

// A message quotes at most this many bytes of a text it was given: a snapshot or an override
// may hold a text of any size.
inline constexpr std::size_t kShownBytes = 80;

// The text a message shows of `text`: all of it, or its first kShownBytes bytes cut at a
// character boundary, with "... ({n} bytes)" after the quoted part.
struct Shown {
  std::string_view part;
  std::string more;
};
Shown shown(std::string_view text, std::size_t limit = kShownBytes);
// The same, unquoted: the part followed by what marks the cut.
std::string shown_text(std::string_view text);

std::string found_bool(bool value);
std::string found_uint(std::uint64_t value);
std::string found_int(std::int64_t value);
std::string found_float(double value);
std::string found_string(std::string_view text);
std::string found_number(const Number& n);

std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
// "unknown variant `x`, expected `a`", "... `a` or `b`", "... one of `a`, `b`, `c`".
std::string unknown_variant(std::string_view name, const std::string_view* names, std::size_t count);

}  // namespace kobrant::json
