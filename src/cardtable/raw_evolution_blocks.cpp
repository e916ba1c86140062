/*
 * Holds the out-of-line hooks for the evolution records that are read field by field, and the two
 * kept blocks' field readers. Each one hands off to the generic json readers, and the file also
 * emits the matching record instances.
 */
#include "cardtable/raw_evolution_blocks.hpp"

namespace kobrant {

std::size_t RawBarrageBomb::field_index(std::string_view key) {
  return json::RecordInfo<RawBarrageBomb>::field_index(key);
}

// Reading into an optional is what turns a null into an empty result rather than an error.
std::expected<std::optional<RawBarrage>, std::string> RawBarrage::deserialize_value(json::Value&& value) {
  return json::from_value<std::optional<RawBarrage>>(std::move(value));
}

std::size_t RawBarrage::field_index(std::string_view key) { return json::RecordInfo<RawBarrage>::field_index(key); }

std::expected<std::optional<RawCapture>, std::string> RawCapture::deserialize_value(json::Value&& value) {
  return json::from_value<std::optional<RawCapture>>(std::move(value));
}

std::size_t RawCapture::field_index(std::string_view key) { return json::RecordInfo<RawCapture>::field_index(key); }

// Reads the next array-form element into out. The returned bool comes straight from seq.next.
std::expected<bool, std::string> SnipeFieldReaders::read_shot_value(json::SeqValue& seq,
                                                                    std::optional<RawSnipeShot>& out) {
  return seq.next(out);
}

// The optional outer type makes null give none, while each inner wave must be a list of integers.
std::expected<std::optional<std::vector<std::vector<std::int32_t>>>, std::string> DrillFieldReaders::read_waves_value(
    json::Value&& value) {
  return json::from_value<std::optional<std::vector<std::vector<std::int32_t>>>>(std::move(value));
}

KOBRANT_JSON_RECORD_INSTANCE(RawBarrageBomb);
KOBRANT_JSON_RECORD_INSTANCE(RawBarrage);
KOBRANT_JSON_RECORD_INSTANCE(RawCapture);

}  // namespace kobrant
