/*
 * Out-of-line entry points of RawAbility. Each one forwards to the generic JSON readers, which
 * follow the field table built by json_record.
 */
#include "cardtable/raw_ability.hpp"

namespace kobrant {

// The optional reader turns null into an empty optional, so a null ability in a row gives none.
std::expected<std::optional<RawAbility>, std::string> RawAbility::deserialize_text(json::Cursor& cursor) {
  return json::read_text<std::optional<RawAbility>>(cursor);
}

std::expected<RawAbility, std::string> RawAbility::deserialize_value(json::Value&& value) {
  return json::from_value<RawAbility>(std::move(value));
}

std::expected<bool, std::string> RawAbility::read_effect_text(json::SeqText& seq, RawAbilityEffect& out) {
  return seq.next(out);
}

std::expected<bool, std::string> RawAbility::read_effect_value(json::SeqValue& seq, RawAbilityEffect& out) {
  return seq.next(out);
}

std::size_t RawAbility::field_index(std::string_view key) { return json::RecordInfo<RawAbility>::field_index(key); }

// The record template instantiation for RawAbility lives in this file.
KOBRANT_JSON_RECORD_INSTANCE(RawAbility);

}  // namespace kobrant
