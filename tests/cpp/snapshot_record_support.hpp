#pragma once
// Shared pieces of the snapshot record tests: reading a document both ways (from text and from
// a kept value) into one comparable line, and random values of any declared record.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "fixed/rng.hpp"
#include "json/record.hpp"
#include "state/pending.hpp"
#include "state/player_state.hpp"
#include "state/records.hpp"
#include "state/records_entities.hpp"

namespace kobrant::snapshot_record_support {

// "ok " and the value written back, or "ERR " and the message.
template <class T>
std::string text_way(std::string_view text) {
  auto r = json::from_text<T>(text);
  return r ? "ok " + json::to_text(*r) : "ERR " + r.error();
}

template <class T>
std::string value_way(std::string_view text) {
  auto v = json::parse(text);
  if (!v) return "PARSE " + v.error();
  auto r = json::from_value<T>(std::move(*v));
  return r ? "ok " + json::to_text(*r) : "ERR " + r.error();
}

// A document, what the text reader gives and what the value reader gives ("=": the same
// without the position suffix, which only text carries).
struct Case {
  std::string input;
  std::string text;
  std::string value = "=";
};

inline std::string without_position(const std::string& s) {
  auto at = s.rfind(" at line ");
  return s.rfind("ERR ", 0) == 0 && at != std::string::npos ? s.substr(0, at) : s;
}

template <class T>
void run(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(text_way<T>(c.input), c.text) << "text: " << c.input;
    EXPECT_EQ(value_way<T>(c.input), c.value == "=" ? without_position(c.text) : c.value) << "value: " << c.input;
  }
}

// ---------------------------------------------------------------------------------------------
// Random values of any type the record engine reads, driven by the declarations.

class Draw {
 public:
  explicit Draw(std::uint64_t seed) : rng_(Rng::from_seed(seed)) {}
  std::uint32_t below(std::uint32_t k) { return rng_.below(k); }
  bool coin() { return below(2) == 1; }
  // An integer of the type: often an edge of its range, else any bit pattern.
  template <class I>
  I integer() {
    switch (below(5)) {
      case 0: return std::numeric_limits<I>::min();
      case 1: return std::numeric_limits<I>::max();
      case 2: return I{0};
      default: break;
    }
    std::uint64_t bits = (std::uint64_t{rng_.next_u32()} << 32) | rng_.next_u32();
    return static_cast<I>(bits);
  }
  int depth = 0;  // lists inside lists stay short

 private:
  Rng rng_;
};

template <class T>
struct IsStdOptional : std::false_type {};
template <class T>
struct IsStdOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsStdArray : std::false_type {};
template <class T, std::size_t N>
struct IsStdArray<std::array<T, N>> : std::true_type {};
template <class T>
struct IsStdVariant : std::false_type {};
template <class... Ts>
struct IsStdVariant<std::variant<Ts...>> : std::true_type {};

template <class T>
void fill(Draw& d, T& out);

template <class V, std::size_t... I>
void fill_variant(Draw& d, V& out, std::size_t which, std::index_sequence<I...>) {
  ((which == I ? fill(d, out.template emplace<I>()) : void()), ...);
}

template <class T>
void fill(Draw& d, T& out) {
  if constexpr (std::is_same_v<T, bool>) {
    out = d.coin();
  } else if constexpr (std::is_integral_v<T>) {
    out = d.integer<T>();
  } else if constexpr (requires { typename json::Via<T>::Saved; }) {
    typename json::Via<T>::Saved saved{};
    fill(d, saved);
    out = json::Via<T>::from_saved(std::move(saved));
  } else if constexpr (std::is_enum_v<T>) {
    out = static_cast<T>(d.below(static_cast<std::uint32_t>(json::Codec<T>::names.size())));
  } else if constexpr (IsStdOptional<T>::value) {
    if (d.coin()) {
      fill(d, out.emplace());
    } else {
      out.reset();
    }
  } else if constexpr (json::IsList<T>::value) {
    out.clear();
    const std::uint32_t n = d.depth > 1 ? 0 : d.below(3);
    ++d.depth;
    for (std::uint32_t i = 0; i < n; ++i) {
      typename T::value_type e{};
      fill(d, e);
      out.push_back(std::move(e));
    }
    --d.depth;
  } else if constexpr (IsStdArray<T>::value) {
    for (auto& e : out) fill(d, e);
  } else if constexpr (json::IsTuple<T>::value) {
    std::apply([&](auto&... e) { (fill(d, e), ...); }, out);
  } else if constexpr (IsStdVariant<T>::value) {
    fill_variant(d, out, d.below(std::variant_size_v<T>), std::make_index_sequence<std::variant_size_v<T>>{});
  } else {
    static_assert(json::declared_record<T>, "a type the record engine reads");
    json::RecordInfo<T>::decl.fields.each([&](const auto& f) { fill(d, out.*(f.member)); });
  }
}

// Equality by ==, or field by field for a record declared beside a type without one.
template <class T>
bool same(const T& a, const T& b) {
  if constexpr (requires { a == b; }) {
    return a == b;
  } else {
    bool equal = true;
    json::RecordInfo<T>::decl.fields.each([&](const auto& f) { equal = equal && same(a.*(f.member), b.*(f.member)); });
    return equal;
  }
}

}  // namespace kobrant::snapshot_record_support
