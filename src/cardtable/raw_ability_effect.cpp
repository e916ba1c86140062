/*
 * Out-of-line readers for RawAbilityEffect. Whole-record reads, from a text cursor or from a kept
 * value, go through the generic JSON record readers. Each read_*_text and read_*_value pair reads
 * one optional field as the next element of the array form, from text or from a kept value
 * respectively. Every method forwards to the json library and adds no checks of its own, so
 * refusals and end-of-sequence results come from seq.next or the record readers.
 */
#include "cardtable/raw_ability_effect.hpp"

namespace kobrant {

std::expected<RawAbilityEffect, std::string> RawAbilityEffect::deserialize_text(json::Cursor& cursor) {
  return json::read_text<RawAbilityEffect>(cursor);
}

std::expected<RawAbilityEffect, std::string> RawAbilityEffect::deserialize_value(json::Value&& value) {
  return json::from_value<RawAbilityEffect>(std::move(value));
}

// Reads the optional list of RawHeroArea; the bool from seq.next is returned unchanged.
std::expected<bool, std::string> RawAbilityEffect::read_areas_text(json::SeqText& seq, std::optional<std::vector<RawHeroArea>>& out) {
  return seq.next(out);
}

std::expected<bool, std::string> RawAbilityEffect::read_areas_value(json::SeqValue& seq, std::optional<std::vector<RawHeroArea>>& out) {
  return seq.next(out);
}

// Reads the optional list of RawFlagSpawn in the same way.
std::expected<bool, std::string> RawAbilityEffect::read_spawns_text(json::SeqText& seq, std::optional<std::vector<RawFlagSpawn>>& out) {
  return seq.next(out);
}

std::expected<bool, std::string> RawAbilityEffect::read_spawns_value(json::SeqValue& seq, std::optional<std::vector<RawFlagSpawn>>& out) {
  return seq.next(out);
}

// Reads the optional list of RawAbilityStep.
std::expected<bool, std::string> RawAbilityEffect::read_steps_text(json::SeqText& seq, std::optional<std::vector<RawAbilityStep>>& out) {
  return seq.next(out);
}

std::expected<bool, std::string> RawAbilityEffect::read_steps_value(json::SeqValue& seq, std::optional<std::vector<RawAbilityStep>>& out) {
  return seq.next(out);
}

// From here on, each pair reads one optional record rather than a list: the spin area, power shot,
// throw landing, quest and reach.
std::expected<bool, std::string> RawAbilityEffect::read_area_text(json::SeqText& seq, std::optional<RawSpinArea>& out) {
  return seq.next(out);
}

std::expected<bool, std::string> RawAbilityEffect::read_area_value(json::SeqValue& seq, std::optional<RawSpinArea>& out) {
  return seq.next(out);
}

std::expected<bool, std::string> RawAbilityEffect::read_power_text(json::SeqText& seq, std::optional<RawPowerShot>& out) {
  return seq.next(out);
}

std::expected<bool, std::string> RawAbilityEffect::read_power_value(json::SeqValue& seq, std::optional<RawPowerShot>& out) {
  return seq.next(out);
}

std::expected<bool, std::string> RawAbilityEffect::read_landing_text(json::SeqText& seq, std::optional<RawThrowLanding>& out) {
  return seq.next(out);
}

std::expected<bool, std::string> RawAbilityEffect::read_landing_value(json::SeqValue& seq, std::optional<RawThrowLanding>& out) {
  return seq.next(out);
}

std::expected<bool, std::string> RawAbilityEffect::read_quest_text(json::SeqText& seq, std::optional<RawQuest>& out) {
  return seq.next(out);
}

std::expected<bool, std::string> RawAbilityEffect::read_quest_value(json::SeqValue& seq, std::optional<RawQuest>& out) {
  return seq.next(out);
}

std::expected<bool, std::string> RawAbilityEffect::read_reach_text(json::SeqText& seq, std::optional<RawReach>& out) {
  return seq.next(out);
}

std::expected<bool, std::string> RawAbilityEffect::read_reach_value(json::SeqValue& seq, std::optional<RawReach>& out) {
  return seq.next(out);
}

// The key lookup comes from the record table built by json_record, so the field order there sets
// the returned index.
std::size_t RawAbilityEffect::field_index(std::string_view key) {
  return json::RecordInfo<RawAbilityEffect>::field_index(key);
}

// The record template instantiation for RawAbilityEffect lives in this file.
KOBRANT_JSON_RECORD_INSTANCE(RawAbilityEffect);

}  // namespace kobrant
