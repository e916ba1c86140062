#pragma once
// The readers every optional block of a card row shares: where the block stands, null gives no
// block, an object is its map form and an array its array form. A block record derives from
// `OptionalBlock<Self>` and declares its fields with `json_record()`; nothing else is written
// per block unless the block reads differently.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/record.hpp"

namespace kobrant {

template <class R>
struct OptionalBlock {
  static std::expected<std::optional<R>, std::string> deserialize_text(json::Cursor& cursor) {
    return json::read_text<std::optional<R>>(cursor);
  }
  static std::expected<std::optional<R>, std::string> deserialize_value(json::Value&& value) {
    return json::from_value<std::optional<R>>(std::move(value));
  }
  // Field number in declaration order; the field count for a key that names no field.
  static std::size_t field_index(std::string_view key) { return json::RecordInfo<R>::field_index(key); }
  // "struct " and the record's name, as refusals name it.
  static std::string_view expecting() { return json::RecordInfo<R>::name_text(); }

  friend bool operator==(const OptionalBlock&, const OptionalBlock&) = default;
};

// The list readers of a record that stands only as an element of a list (combo stages, ramp
// levels, summon members, variant options): every element is a record, null refused.
template <class R>
struct ListedRecord {
  static std::expected<std::vector<R>, std::string> deserialize_list_text(json::Cursor& cursor) {
    return json::read_text<std::vector<R>>(cursor);
  }
  static std::expected<std::vector<R>, std::string> deserialize_list_value(json::Value&& value) {
    return json::from_value<std::vector<R>>(std::move(value));
  }
  static std::string_view expecting() { return json::RecordInfo<R>::name_text(); }

  friend bool operator==(const ListedRecord&, const ListedRecord&) = default;
};

}  // namespace kobrant
