#pragma once
// Message texts of the card loader: "{}" placeholders filled in order, and the few ways the
// messages print optional values and lists.
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace kobrant::text {

inline std::string arg_text(std::string_view s) { return std::string(s); }
inline std::string arg_text(const std::string& s) { return s; }
inline std::string arg_text(const char* s) { return s; }
template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>)
std::string arg_text(T v) {
  return std::to_string(v);
}

std::string fill(std::string_view pattern, std::initializer_list<std::string> args);

// Each "{}" of the pattern takes the next argument.
template <class... A>
std::string fmt(std::string_view pattern, const A&... args) {
  return fill(pattern, {arg_text(args)...});
}

// An optional number as the messages print it: None or Some(n).
template <std::integral T>
std::string opt(const std::optional<T>& v) {
  return v ? "Some(" + std::to_string(*v) + ")" : std::string("None");
}
// An optional text: None or Some("...").
std::string opt(const std::optional<std::string>& v);

std::string join(const std::vector<std::string>& items, std::string_view sep);

}  // namespace kobrant::text
