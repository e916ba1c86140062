#pragma once
// A string literal usable as a template argument, so that a method's name, text signature and
// docstring are fixed at compile time from one row of its class's method table.
#include <cstddef>
#include <string_view>

namespace kobrant::py {

template <std::size_t N>
struct Text {
  char chars[N]{};

  constexpr Text() = default;
  consteval Text(const char (&s)[N]) {  // NOLINT: implicit from a literal on purpose
    for (std::size_t i = 0; i < N; ++i) chars[i] = s[i];
  }
  constexpr std::string_view view() const { return {chars, N - 1}; }
  constexpr const char* c_str() const { return chars; }
};

// The concatenation of texts, NUL-terminated once.
template <std::size_t... Ns>
consteval auto join(const Text<Ns>&... parts) {
  Text<(Ns + ...) - sizeof...(Ns) + 1> out;
  std::size_t at = 0;
  for (std::string_view p : {parts.view()...})
    for (char c : p) out.chars[at++] = c;
  out.chars[at] = '\0';
  return out;
}

// The first n characters of a text.
template <std::size_t K, std::size_t N>
consteval Text<K + 1> prefix(const Text<N>& t) {
  static_assert(K < N);
  Text<K + 1> out;
  for (std::size_t i = 0; i < K; ++i) out.chars[i] = t.chars[i];
  out.chars[K] = '\0';
  return out;
}

}  // namespace kobrant::py
