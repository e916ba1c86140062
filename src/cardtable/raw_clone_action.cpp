/*
 * Out-of-line readers for the two clone records, RawOnCloned and RawCloneAction. Both read into
 * std::optional, so a null in the text or a null value gives no record. deserialize_value consumes
 * its value by rvalue. The record instances for both types are emitted at the end.
 */
#include "cardtable/raw_clone_action.hpp"

namespace kobrant {

std::expected<std::optional<RawOnCloned>, std::string> RawOnCloned::deserialize_text(json::Cursor& cursor) {
  return json::read_text<std::optional<RawOnCloned>>(cursor);
}

std::expected<std::optional<RawOnCloned>, std::string> RawOnCloned::deserialize_value(json::Value&& value) {
  return json::from_value<std::optional<RawOnCloned>>(std::move(value));
}

// As with the other records, a key that names no field gives the record's field count.
std::size_t RawOnCloned::field_index(std::string_view key) { return json::RecordInfo<RawOnCloned>::field_index(key); }

std::expected<std::optional<RawCloneAction>, std::string> RawCloneAction::deserialize_text(json::Cursor& cursor) {
  return json::read_text<std::optional<RawCloneAction>>(cursor);
}

std::expected<std::optional<RawCloneAction>, std::string> RawCloneAction::deserialize_value(json::Value&& value) {
  return json::from_value<std::optional<RawCloneAction>>(std::move(value));
}

std::size_t RawCloneAction::field_index(std::string_view key) {
  return json::RecordInfo<RawCloneAction>::field_index(key);
}

KOBRANT_JSON_RECORD_INSTANCE(RawOnCloned);
KOBRANT_JSON_RECORD_INSTANCE(RawCloneAction);

}  // namespace kobrant
