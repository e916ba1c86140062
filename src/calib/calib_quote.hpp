#pragma once
#include <string>
#include <string_view>

namespace kobrant {

// A text as a quoted string: double quotes, backslash escapes for `"`, `\`, tab, carriage
// return and line feed, \u{hex} for the other control characters.
std::string calib_quoted(std::string_view text);

}  // namespace kobrant
