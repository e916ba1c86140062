/*
 * Out-of-line readers for the two spawner records, each forwarding to a generic json routine for
 * an optional result. The text form reads from a cursor, the value form moves from a json::Value,
 * and field_index answers from the record info of the type.
 */
#include "cardtable/raw_spawner.hpp"

namespace kobrant {

std::expected<std::optional<RawSpawner>, std::string> RawSpawner::deserialize_text(json::Cursor& cursor) {
  return json::read_text<std::optional<RawSpawner>>(cursor);
}

// The json::Value is moved on, so the caller's value is left moved-from.
std::expected<std::optional<RawSpawner>, std::string> RawSpawner::deserialize_value(json::Value&& value) {
  return json::from_value<std::optional<RawSpawner>>(std::move(value));
}

std::size_t RawSpawner::field_index(std::string_view key) { return json::RecordInfo<RawSpawner>::field_index(key); }

std::expected<std::optional<RawIntervalSpawner>, std::string> RawIntervalSpawner::deserialize_text(
    json::Cursor& cursor) {
  return json::read_text<std::optional<RawIntervalSpawner>>(cursor);
}

// This matches the text form's optional result while consuming a json::Value by move.
std::expected<std::optional<RawIntervalSpawner>, std::string> RawIntervalSpawner::deserialize_value(
    json::Value&& value) {
  return json::from_value<std::optional<RawIntervalSpawner>>(std::move(value));
}

std::size_t RawIntervalSpawner::field_index(std::string_view key) {
  return json::RecordInfo<RawIntervalSpawner>::field_index(key);
}

// One INSTANCE per EXTERN line in raw_spawner.hpp.
KOBRANT_JSON_RECORD_INSTANCE(RawSpawner);
KOBRANT_JSON_RECORD_INSTANCE(RawIntervalSpawner);

}  // namespace kobrant
