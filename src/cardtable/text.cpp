/*
 * Fills "{}" placeholders from ready-made texts and joins texts with a separator; a placeholder
 * count that does not match the values is an internal failure.
 */
#include "cardtable/text.hpp"

#include "fixed/debug_text.hpp"
#include "fixed/error.hpp"

namespace kobrant::text {

std::string fill(std::string_view pattern, std::initializer_list<std::string> args) {
  std::string out;
  out.reserve(pattern.size() + 16);
  auto arg = args.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // Only the exact pair "{}" is a placeholder; a lone brace is copied as is, so "a{b}" with no
    // values gives "a{b}".
    if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}') {
      if (arg == args.end()) internal_failure("message pattern has more placeholders than values");
      out += *arg++;
      // Skips the closing brace so it is not copied as well.
      ++i;
    } else {
      out += pattern[i];
    }
  }
  // Extra values are as fatal as missing ones, so every value must be used.
  if (arg != args.end()) internal_failure("message pattern has fewer placeholders than values");
  return out;
}

// The debug text's own form, escapes included.
std::string opt(const std::optional<std::string>& v) { return dbg::text(v); }

std::string join(const std::vector<std::string>& items, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The separator goes before every item but the first; an empty list gives an empty text.
    if (i) out += sep;
    out += items[i];
  }
  return out;
}

}  // namespace kobrant::text
