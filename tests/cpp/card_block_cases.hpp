#pragma once
// Table-driven checks shared by the card-row tests: each case is read by the text reader and
// by the kept-value reader, and the result is shown as compact JSON without unset fields
// ("none" for no block), or as "ERR " and the refusal ("PARSE " when the text does not even
// parse into a kept value).
#include <gtest/gtest.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "json/record.hpp"

namespace kobrant::testing {

inline json::Value drop_nulls(json::Value v) {
  if (json::Object* o = v.as_object()) {
    json::Object kept;
    for (json::Member& m : *o) {
      if (!m.second.is_null()) kept.emplace_back(std::move(m.first), drop_nulls(std::move(m.second)));
    }
    return json::Value(std::move(kept));
  }
  if (json::Array* a = v.as_array()) {
    json::Array kept;
    for (json::Value& e : *a) kept.push_back(drop_nulls(std::move(e)));
    return json::Value(std::move(kept));
  }
  return v;
}

template <class X>
std::string show_ok(const X& x) {
  auto back = json::parse(json::to_text(x));
  if (!back) return "WRITE " + back.error();
  return json::write_compact(drop_nulls(std::move(*back)));
}

template <class X>
std::string show(const std::expected<X, std::string>& r) {
  if (!r) return "ERR " + r.error();
  if constexpr (json::is_nullable<X>::value) {
    if (!*r) return "none";
    return show_ok(**r);
  } else {
    return show_ok(*r);
  }
}

// Reads a whole text with `read` (a text reader); only whitespace may follow the value.
template <class Read>
std::string via_text(std::string_view text, Read read) {
  json::Cursor c(text);
  auto r = read(c);
  if (r) {
    if (auto st = c.end(); !st) return "ERR " + st.error();
  }
  return show(r);
}

template <class Read>
std::string via_value(std::string_view text, Read read) {
  auto v = json::parse(text);
  if (!v) return "PARSE " + v.error();
  return show(read(std::move(*v)));
}

// Input; result of the text reader; result of the value reader ("=" when the same).
struct Case {
  const char* input;
  const char* text;
  const char* value;
};

template <class ReadText, class ReadValue>
void run_cases(const Case* cases, std::size_t n, ReadText read_text, ReadValue read_value) {
  for (std::size_t i = 0; i < n; ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(via_text(c.input, read_text), c.text) << "text: " << c.input;
    std::string value = std::string_view(c.value) == "=" ? std::string(c.text) : std::string(c.value);
    EXPECT_EQ(via_value(c.input, read_value), value) << "value: " << c.input;
  }
}

// The optional readers of a card-row block.
template <class T>
void run_block(const Case* cases, std::size_t n) {
  run_cases(
      cases, n, [](json::Cursor& c) { return T::deserialize_text(c); },
      [](json::Value&& v) { return T::deserialize_value(std::move(v)); });
}

template <class T, std::size_t N>
void run_block(const Case (&cases)[N]) {
  run_block<T>(cases, N);
}

}  // namespace kobrant::testing
