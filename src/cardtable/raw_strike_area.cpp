/*
 * Out-of-line readers for the three strike-area records, each forwarding to a generic json routine
 * chosen by its result type. RawStrikeTier is read only as a whole list that is optional on the
 * outside, while RawAirToGround and RawStrikeArea are read as optional single records.
 * RawStrikeArea's element readers each draw one complete field value from a sequence through
 * seq.next: a tier list, a buff list or an air-to-ground record. The file ends with one INSTANCE
 * per EXTERN in the header.
 */
#include "cardtable/raw_strike_area.hpp"

namespace kobrant {

std::expected<std::optional<std::vector<RawStrikeTier>>, std::string> RawStrikeTier::deserialize_list_text(
    json::Cursor& cursor) {
  return json::read_text<std::optional<std::vector<RawStrikeTier>>>(cursor);
}

// Value form: it moves from the json::Value and yields the same optional list as the text form.
std::expected<std::optional<std::vector<RawStrikeTier>>, std::string> RawStrikeTier::deserialize_list_value(
    json::Value&& value) {
  return json::from_value<std::optional<std::vector<RawStrikeTier>>>(std::move(value));
}

// RawStrikeTier keeps field_index although it has no single-record reader, so keys of a tier
// object can still be looked up.
std::size_t RawStrikeTier::field_index(std::string_view key) {
  return json::RecordInfo<RawStrikeTier>::field_index(key);
}

std::expected<std::optional<RawAirToGround>, std::string> RawAirToGround::deserialize_text(json::Cursor& cursor) {
  return json::read_text<std::optional<RawAirToGround>>(cursor);
}

// The json::Value is moved on, leaving the caller's value moved-from.
std::expected<std::optional<RawAirToGround>, std::string> RawAirToGround::deserialize_value(json::Value&& value) {
  return json::from_value<std::optional<RawAirToGround>>(std::move(value));
}

std::size_t RawAirToGround::field_index(std::string_view key) {
  return json::RecordInfo<RawAirToGround>::field_index(key);
}

std::expected<std::optional<RawStrikeArea>, std::string> RawStrikeArea::deserialize_text(json::Cursor& cursor) {
  return json::read_text<std::optional<RawStrikeArea>>(cursor);
}

// This gives the same optional result as the text form, consuming a json::Value by move.
std::expected<std::optional<RawStrikeArea>, std::string> RawStrikeArea::deserialize_value(json::Value&& value) {
  return json::from_value<std::optional<RawStrikeArea>>(std::move(value));
}

// out has the type of the tiers field, so one element here is a whole tier list or null, not a
// single tier.
std::expected<bool, std::string> RawStrikeArea::read_tiers_text(json::SeqText& seq,
                                                                std::optional<std::vector<RawStrikeTier>>& out) {
  return seq.next(out);
}

// One call yields the full options list of RawBuff records, or none.
std::expected<bool, std::string> RawStrikeArea::read_options_text(json::SeqText& seq,
                                                                  std::optional<std::vector<RawBuff>>& out) {
  return seq.next(out);
}

// Reads one element shaped like the air_to_ground field; the result is seq.next's.
std::expected<bool, std::string> RawStrikeArea::read_air_to_ground_text(json::SeqText& seq,
                                                                        std::optional<RawAirToGround>& out) {
  return seq.next(out);
}

// The lookup comes from the record info for RawStrikeArea, whose keys are the member names listed
// in its json_record.
std::size_t RawStrikeArea::field_index(std::string_view key) {
  return json::RecordInfo<RawStrikeArea>::field_index(key);
}

// One INSTANCE per EXTERN line in raw_strike_area.hpp, in the same order.
KOBRANT_JSON_RECORD_INSTANCE(RawStrikeTier);
KOBRANT_JSON_RECORD_INSTANCE(RawAirToGround);
KOBRANT_JSON_RECORD_INSTANCE(RawStrikeArea);

}  // namespace kobrant
