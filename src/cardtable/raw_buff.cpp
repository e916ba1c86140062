/*
 * Each buff and death-spawn reader here is a one-line body that hands the cursor, value or
 * sequence to the generic json reader. Only the target type differs. The plain RawBuff target
 * refuses null. The std::optional targets turn null into none. The list targets wrap a vector in
 * an optional. Value readers take their json::Value by rvalue and move it on. The element readers
 * let the caller's sequence fill an optional in place.
 */
#include "cardtable/raw_buff.hpp"

namespace kobrant {

// Targets std::optional, so a null in the text yields an empty result rather than an error.
std::expected<std::optional<RawBuffDeathSpawn>, std::string> RawBuffDeathSpawn::deserialize_text(
    json::Cursor& cursor) {
  return json::read_text<std::optional<RawBuffDeathSpawn>>(cursor);
}

std::expected<std::optional<RawBuffDeathSpawn>, std::string> RawBuffDeathSpawn::deserialize_value(
    json::Value&& value) {
  return json::from_value<std::optional<RawBuffDeathSpawn>>(std::move(value));
}

std::size_t RawBuffDeathSpawn::field_index(std::string_view key) {
  return json::RecordInfo<RawBuffDeathSpawn>::field_index(key);
}

// Targets RawBuff itself rather than an optional, which is why null is refused here.
std::expected<RawBuff, std::string> RawBuff::deserialize_text(json::Cursor& cursor) {
  return json::read_text<RawBuff>(cursor);
}

std::expected<RawBuff, std::string> RawBuff::deserialize_value(json::Value&& value) {
  return json::from_value<RawBuff>(std::move(value));
}

std::expected<std::optional<RawBuff>, std::string> RawBuff::deserialize_option_text(json::Cursor& cursor) {
  return json::read_text<std::optional<RawBuff>>(cursor);
}

std::expected<std::optional<std::vector<RawBuff>>, std::string> RawBuff::deserialize_list_text(json::Cursor& cursor) {
  return json::read_text<std::optional<std::vector<RawBuff>>>(cursor);
}

std::expected<std::optional<std::vector<RawBuff>>, std::string> RawBuff::deserialize_list_value(json::Value&& value) {
  return json::from_value<std::optional<std::vector<RawBuff>>>(std::move(value));
}

// Keeps no state between calls; the sequence alone tracks the position, and the caller's optional
// is filled in place.
std::expected<bool, std::string> RawBuff::read_element_text(json::SeqText& seq, std::optional<RawBuff>& out) {
  return seq.next(out);
}

std::expected<bool, std::string> RawBuff::read_element_value(json::SeqValue& seq, std::optional<RawBuff>& out) {
  return seq.next(out);
}

std::expected<bool, std::string> RawBuff::read_death_spawn_text(json::SeqText& seq,
                                                                std::optional<RawBuffDeathSpawn>& out) {
  return seq.next(out);
}

// RecordInfo numbers the fields in json_record order; the header gives the resulting numbers.
std::size_t RawBuff::field_index(std::string_view key) { return json::RecordInfo<RawBuff>::field_index(key); }

// Instances for both records, matching the extern declarations at the end of raw_buff.hpp.
KOBRANT_JSON_RECORD_INSTANCE(RawBuffDeathSpawn);
KOBRANT_JSON_RECORD_INSTANCE(RawBuff);

}  // namespace kobrant
