/*
 * Defines RawAttackArea's nullable reader by delegating to json::from_value for an optional
 * record, and its field lookup to the record table.
 */
#include "cardtable/raw_attack_area.hpp"

namespace kobrant {

std::expected<std::optional<RawAttackArea>, std::string> RawAttackArea::deserialize_value(json::Value&& value) {
  return json::from_value<std::optional<RawAttackArea>>(std::move(value));
}

std::size_t RawAttackArea::field_index(std::string_view key) {
  return json::RecordInfo<RawAttackArea>::field_index(key);
}

KOBRANT_JSON_RECORD_INSTANCE(RawAttackArea);

}  // namespace kobrant
