/*
 * Fills a pattern from left to right: each "{}" takes the next argument, with texts appended as
 * given and integers in decimal. A bool is written as true or false, and one-byte integers, char
 * included, are written as numbers rather than characters.
 */
#pragma once
// Message texts: each "{}" of the pattern takes the next argument (integers, texts).
#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>

namespace kobrant {

namespace text_detail {
inline void put(std::string& out, std::string_view s) { out += s; }
inline void put(std::string& out, const char* s) { out += s; }
inline void put(std::string& out, const std::string& s) { out += s; }
template <class T>
  requires std::integral<T>
void put(std::string& out, T v) {
  if constexpr (std::is_same_v<T, bool>) {
    out += v ? "true" : "false";
  } else if constexpr (sizeof(T) == 1) {
    out += std::to_string(static_cast<int>(v));
  } else {
    out += std::to_string(v);
  }
}
}  // namespace text_detail

template <class... Args>
std::string fmt(std::string_view pattern, const Args&... args) {
  std::string out;
  out.reserve(pattern.size() + 16 * sizeof...(Args));
  std::size_t at = 0;
  const auto next = [&](const auto& arg) {
    const std::size_t hole = pattern.find("{}", at);
    // When no "{}" is left, the argument is dropped. Holes past the last argument stay as literal
    // text through the final append, so fmt("a{}b{}", 7) gives "a7b{}".
    if (hole == std::string_view::npos) return;
    out += pattern.substr(at, hole - at);
    text_detail::put(out, arg);
    at = hole + 2;
  };
  (next(args), ...);
  out += pattern.substr(at);
  return out;
}

}  // namespace kobrant
