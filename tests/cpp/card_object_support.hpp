#pragma once
// Table runner for the object-record readers: each case gives an input, what the text reader
// makes of it and what the value reader makes of it. A read record is shown as compact JSON
// without its unset fields ("none" for no record), a refusal as "ERR " and its message, a value
// the parser refuses before the value reader runs as "PARSE " and the message.
#include <gtest/gtest.h>

#include <expected>
#include <string>
#include <string_view>

#include "json/record.hpp"

namespace kobrant::test {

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

template <class T>
std::string show(const std::expected<T, std::string>& r) {
  if (!r) return "ERR " + r.error();
  auto back = json::parse(json::to_text(*r));
  if (!back) return "UNWRITABLE " + back.error();
  if (back->is_null()) return "none";
  return json::write_compact(drop_nulls(std::move(*back)));
}

// Input; result of the text reader; result of the value reader ("=" when the same).
struct Case {
  const char* input;
  const char* text;
  const char* value;
};

// `text_read(cursor)` and `value_read(value)` return std::expected of whatever they read.
template <class TextRead, class ValueRead>
void run_cases(const Case* cases, std::size_t n, TextRead text_read, ValueRead value_read) {
  for (std::size_t i = 0; i < n; ++i) {
    const Case& c = cases[i];
    json::Cursor cursor(c.input);
    auto r = text_read(cursor);
    std::string got = show(r);
    if (r) {
      if (auto st = cursor.end(); !st) got = "ERR " + st.error();
    }
    EXPECT_EQ(got, c.text) << "text: " << c.input;

    std::string want = std::string_view(c.value) == "=" ? std::string(c.text) : std::string(c.value);
    auto v = json::parse(c.input);
    std::string got_value = v ? show(value_read(std::move(*v))) : "PARSE " + v.error();
    EXPECT_EQ(got_value, want) << "value: " << c.input;
  }
}

// For a record type with the usual `deserialize_text(Cursor&)` and `deserialize_value(Value&&)`.
template <class T>
void run_record(const Case* cases, std::size_t n) {
  run_cases(
      cases, n, [](json::Cursor& c) { return T::deserialize_text(c); },
      [](json::Value&& v) { return T::deserialize_value(std::move(v)); });
}

}  // namespace kobrant::test
