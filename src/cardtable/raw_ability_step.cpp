/*
 * Defines RawAbilityStep's readers by handing each to the generic json helpers, which read an
 * optional vector of steps from text or from a parsed value; field_index defers to the record
 * table.
 */
#include "cardtable/raw_ability_step.hpp"

namespace kobrant {

std::expected<std::optional<std::vector<RawAbilityStep>>, std::string> RawAbilityStep::deserialize_list_text(
    json::Cursor& cursor) {
  return json::read_text<std::optional<std::vector<RawAbilityStep>>>(cursor);
}

std::expected<std::optional<std::vector<RawAbilityStep>>, std::string> RawAbilityStep::deserialize_list_value(
    json::Value&& value) {
  return json::from_value<std::optional<std::vector<RawAbilityStep>>>(std::move(value));
}

std::size_t RawAbilityStep::field_index(std::string_view key) {
  return json::RecordInfo<RawAbilityStep>::field_index(key);
}

KOBRANT_JSON_RECORD_INSTANCE(RawAbilityStep);

}  // namespace kobrant
