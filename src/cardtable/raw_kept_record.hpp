#pragma once
// A block whose fields the reader does not declare: it is checked to be a record (an object or
// an array, null where it stands optional) and kept whole as a JSON value. The loaders refuse a
// row that carries one, naming the block, so nothing of it is simulated by guesswork.
#include <algorithm>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"

namespace kobrant {

template <std::size_t N>
struct RecordName {
  char text[N];
  constexpr RecordName(const char (&s)[N]) { std::copy_n(s, N, text); }  // NOLINT: implicit by design
  constexpr std::string_view view() const { return {text, N - 1}; }
};

// A kept block may still offer readers of single fields, for the code that reads one of them
// out of the kept value; `FieldReaders` holds them as static members.
struct NoFieldReaders {
  friend bool operator==(const NoFieldReaders&, const NoFieldReaders&) = default;
};

template <RecordName Name, class FieldReaders = NoFieldReaders>
struct KeptRecord : FieldReaders {
  json::Value value;  // an object or an array, as read

  static constexpr std::string_view name() { return Name.view(); }
  static const std::string& expecting() {
    static const std::string text = "struct " + std::string(Name.view());
    return text;
  }

  // Null gives none.
  static std::expected<std::optional<KeptRecord>, std::string> deserialize_text(json::Cursor& cursor) {
    return json::read_text<std::optional<KeptRecord>>(cursor);
  }
  static std::expected<std::optional<KeptRecord>, std::string> deserialize_value(json::Value&& value) {
    return json::from_value<std::optional<KeptRecord>>(std::move(value));
  }
  // A list that may be missing: null gives none; a null element is refused.
  static std::expected<std::optional<std::vector<KeptRecord>>, std::string> deserialize_list_text(
      json::Cursor& cursor) {
    return json::read_text<std::optional<std::vector<KeptRecord>>>(cursor);
  }
  static std::expected<std::optional<std::vector<KeptRecord>>, std::string> deserialize_list_value(
      json::Value&& value) {
    return json::from_value<std::optional<std::vector<KeptRecord>>>(std::move(value));
  }
  static std::expected<bool, std::string> read_element_text(json::SeqText& seq, std::optional<KeptRecord>& out) {
    return seq.next(out);
  }
  static std::expected<bool, std::string> read_element_value(json::SeqValue& seq, std::optional<KeptRecord>& out) {
    return seq.next(out);
  }

  friend bool operator==(const KeptRecord&, const KeptRecord&) = default;
};

}  // namespace kobrant

namespace kobrant::json {

template <RecordName Name, class FieldReaders>
struct Codec<KeptRecord<Name, FieldReaders>> {
  using K = KeptRecord<Name, FieldReaders>;
  static std::string expecting() { return K::expecting(); }
  static Status read_text(Cursor& c, K& out) {
    int p = c.peek_ws();
    if (p == -1) return std::unexpected(detail::eof_value(c));
    if (p != '{' && p != '[') return std::unexpected(detail::invalid_type_here(c, K::expecting()));
    auto v = parse_value(c);
    if (!v) return std::unexpected(std::move(v.error()));
    out.value = std::move(*v);
    return {};
  }
  static Status read_value(Value& v, K& out) {
    if (!v.as_object() && !v.as_array()) return std::unexpected(invalid_type(found(v), K::expecting()));
    out.value = std::move(v);
    return {};
  }
  static void write(Writer& w, const K& v) { w.value(v.value); }
};

}  // namespace kobrant::json
