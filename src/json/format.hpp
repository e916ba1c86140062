#pragma once
// Number and string texts shared by the writer and the messages.
#include <cstdint>
#include <string>
#include <string_view>

namespace kobrant::json {

// Shortest text that reads back as the same double, always with a fraction or an exponent:
// 1.0, -0.0, 0.001, 1e-7, 1.5e300, 1e16, 1234567890123456.0.
void append_float(std::string& out, double value);
std::string format_float(double value);

// A JSON string literal with the standard escapes (quote, backslash, \b \f \n \r \t, other
// control characters as \u00xx); every other byte is written as it is.
void append_quoted(std::string& out, std::string_view text);
// The same written at `out`, which has room for quoted_room(text.size()) bytes; returns the end.
char* write_quoted(char* out, std::string_view text);
constexpr std::size_t quoted_room(std::size_t size) { return size * 6 + 2; }

}  // namespace kobrant::json
