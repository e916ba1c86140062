#pragma once
// Documents of the calibration copy built from the shipped calibration, read by both readers.
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "calib/calib_shipped.hpp"
#include "json/cursor.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"
#include "snapshot/calib_copy.hpp"
#include "snapshot/calib_copy_table.hpp"

namespace kobrant::calib_copy_test {

inline std::string copy_text(const Calib& calib) {
  json::Writer w;
  serialize_calib_text(calib, w);
  return w.take();
}

// The shipped copy's members in declaration order, each as its compact text.
inline const std::map<std::string, std::string, std::less<>>& shipped_member_texts() {
  static const auto texts = [] {
    std::map<std::string, std::string, std::less<>> out;
    json::Value tree = serialize_calib_value(shipped_calib());
    for (const json::Member& m : *tree.as_object()) out[m.first] = json::write_compact(m.second);
    return out;
  }();
  return texts;
}

// An object form in declaration order: `replace` maps a key to the raw text of its value (an
// empty optional leaves the key out); members named in `extra` are appended as written.
inline std::string object_text(const std::map<std::string, std::optional<std::string>, std::less<>>& replace = {},
                               std::string_view extra = {}) {
  std::string out = "{";
  for (const CalibCopyField& f : calib_copy_fields()) {
    std::string value = shipped_member_texts().find(f.key)->second;
    if (auto r = replace.find(f.key); r != replace.end()) {
      if (!r->second) continue;
      value = *r->second;
    }
    if (out.size() > 1) out += ',';
    out += '"';
    out += f.key;
    out += "\":";
    out += value;
  }
  if (!extra.empty()) {
    if (out.size() > 1) out += ',';
    out += extra;
  }
  return out + "}";
}

// An array form of the shipped values: the first `count` fields, then `extra` raw elements.
inline std::string array_text(std::size_t count, std::map<std::size_t, std::string> replace = {},
                              std::string_view extra = {}) {
  std::string out = "[";
  for (std::size_t i = 0; i < count; ++i) {
    if (i) out += ',';
    auto r = replace.find(i);
    out += r != replace.end() ? r->second : shipped_member_texts().find(calib_copy_fields()[i].key)->second;
  }
  if (!extra.empty()) {
    if (count) out += ',';
    out += extra;
  }
  return out + "]";
}

struct Both {
  std::expected<Calib, std::string> text;
  std::expected<Calib, std::string> value;
};

// Reads a whole document with the text reader (only whitespace may follow) and, when it
// parses, its kept value with the value reader.
inline Both read_both(std::string_view doc) {
  json::Cursor c(doc);
  auto text = deserialize_calib_text(c);
  if (text) {
    if (auto st = c.end(); !st) text = std::unexpected(st.error());
  }
  auto parsed = json::parse(doc);
  std::expected<Calib, std::string> value =
      parsed ? deserialize_calib_value(std::move(*parsed)) : std::unexpected("unparsed: " + parsed.error());
  return {std::move(text), std::move(value)};
}

// Both readers take the document and give `want`.
#define EXPECT_BOTH_READ_AS(doc, want)                   \
  do {                                                   \
    Both both_ = read_both(doc);                         \
    ASSERT_TRUE(both_.text) << both_.text.error();       \
    ASSERT_TRUE(both_.value) << both_.value.error();     \
    EXPECT_EQ(*both_.text, want);                        \
    EXPECT_EQ(*both_.value, want);                       \
  } while (false)

// Texts joined (GCC 12 warns falsely on a literal + std::string).
template <class... T>
std::string cat(const T&... parts) {
  std::string out;
  (out.append(std::string_view(parts)), ...);
  return out;
}

// A text error without its " at line L column C".
inline std::string without_position(const std::string& msg) {
  auto at = msg.rfind(" at line ");
  return at == std::string::npos ? msg : msg.substr(0, at);
}

}  // namespace kobrant::calib_copy_test
