/*
 * Defines RawAreaEffect's readers as calls into the json helpers. next_value_text first consumes
 * the colon of an object entry and then reads the value as an ordinary record.
 */
#include "cardtable/raw_area_effect.hpp"

namespace kobrant {

std::expected<RawAreaEffect, std::string> RawAreaEffect::deserialize_text(json::Cursor& cursor) {
  return json::read_text<RawAreaEffect>(cursor);
}

std::expected<RawAreaEffect, std::string> RawAreaEffect::deserialize_value(json::Value&& value) {
  return json::from_value<RawAreaEffect>(std::move(value));
}

std::expected<std::optional<RawAreaEffect>, std::string> RawAreaEffect::deserialize_option_text(json::Cursor& cursor) {
  return json::read_text<std::optional<RawAreaEffect>>(cursor);
}

std::expected<RawAreaEffect, std::string> RawAreaEffect::next_value_text(json::Cursor& cursor) {
  // An error from map_colon returns at once, so deserialize_text never starts on a cursor still
  // before the colon.
  if (auto st = cursor.map_colon(); !st) return std::unexpected(std::move(st.error()));
  return deserialize_text(cursor);
}

std::size_t RawAreaEffect::field_index(std::string_view key) { return json::RecordInfo<RawAreaEffect>::field_index(key); }

KOBRANT_JSON_RECORD_INSTANCE(RawAreaEffect);

}  // namespace kobrant
