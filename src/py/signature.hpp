#pragma once
// The parameters of a Python-visible callable, read from its text signature: the signature
// Python shows is then the one the argument matcher enforces, and the two cannot drift apart.
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace kobrant::py {

struct Param {
  std::string_view name;
  bool has_default = false;
};

inline constexpr std::size_t kMaxParams = 12;

struct Signature {
  std::string_view name;
  bool has_self = false;
  std::array<Param, kMaxParams> params{};
  std::size_t count = 0;

  constexpr std::span<const Param> view() const { return {params.data(), count}; }
  constexpr std::size_t required() const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < count; ++i) n += params[i].has_default ? 0 : 1;
    return n;
  }
};

namespace detail {
// Not a constant expression: reaching it turns a malformed signature into a compile error.
inline void malformed_signature() {}

constexpr bool is_ident(char c) {
  return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Searches and comparisons by index: the standard ones test their pointers against null,
// which a compiler checking for undefined behaviour no longer counts as constant when the
// text lives in a template parameter object.
constexpr std::size_t find_in(std::string_view s, std::string_view what) {
  if (what.size() > s.size()) return std::string_view::npos;
  for (std::size_t i = 0; i + what.size() <= s.size(); ++i) {
    std::size_t k = 0;
    while (k < what.size() && s[i + k] == what[k]) ++k;
    if (k == what.size()) return i;
  }
  return std::string_view::npos;
}

constexpr bool same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

constexpr bool is_identifier(std::string_view s) {
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
  for (char c : s)
    if (!is_ident(c)) return false;
  return true;
}
}  // namespace detail

// Reads "name($self, a, b, c=None)". Only None defaults occur, and a parameter with a default
// may not precede one without.
consteval Signature parse_signature(std::string_view text) {
  Signature sig;
  const std::size_t open = detail::find_in(text, "(");
  if (open == std::string_view::npos || text.empty() || text.back() != ')')
    detail::malformed_signature();
  sig.name = text.substr(0, open);
  if (!detail::is_identifier(sig.name)) detail::malformed_signature();
  std::string_view rest = text.substr(open + 1, text.size() - open - 2);
  bool first = true;
  bool seen_default = false;
  while (!rest.empty()) {
    const std::size_t comma = detail::find_in(rest, ", ");
    std::string_view item = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 2);
    if (first && detail::same(item, "$self")) {
      sig.has_self = true;
      first = false;
      continue;
    }
    first = false;
    Param p;
    const std::size_t eq = detail::find_in(item, "=");
    if (eq != std::string_view::npos) {
      if (!detail::same(item.substr(eq + 1), "None")) detail::malformed_signature();
      p.has_default = true;
      item = item.substr(0, eq);
      seen_default = true;
    } else if (seen_default) {
      detail::malformed_signature();
    }
    if (!detail::is_identifier(item) || sig.count == kMaxParams) detail::malformed_signature();
    for (std::size_t i = 0; i < sig.count; ++i)
      if (detail::same(sig.params[i].name, item)) detail::malformed_signature();
    p.name = item;
    sig.params[sig.count++] = p;
  }
  return sig;
}

}  // namespace kobrant::py
