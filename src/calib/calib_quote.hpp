#pragma once
#include <string>
#include <string_view>

namespace kobrant {

// A text as a quoted string: double quotes, backslash escapes for `"`, `\`, tab, carriage
// return and line feed, \u{hex} for the other control characters.
std::string calib_quoted(std::string_view text);

// The same for a text a caller passed, which may be of any size: at most `limit` bytes of it
// (cut at a character boundary), followed by "... ({n} bytes)" when it is longer.
std::string calib_quoted_prefix(std::string_view text, std::size_t limit = 80);

}  // namespace kobrant
