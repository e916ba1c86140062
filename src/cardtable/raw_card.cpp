/*
 * Out-of-line readers for a card row, each forwarding to the generic json reader for RawCard or
 * for a vector of rows, plus the row's record instance.
 */
#include "cardtable/raw_card.hpp"

namespace kobrant {

// Breaks the build when a field is added to or dropped from RawCard, so the 101 stated for
// field_index in the header gets revisited as well.
static_assert(json::RecordInfo<RawCard>::N == 101);

std::expected<RawCard, std::string> RawCard::deserialize_text(json::Cursor& cursor) {
  return json::read_text<RawCard>(cursor);
}

std::expected<RawCard, std::string> RawCard::deserialize_value(json::Value&& value) {
  return json::from_value<RawCard>(std::move(value));
}

std::expected<std::vector<RawCard>, std::string> RawCard::deserialize_list_text(json::Cursor& cursor) {
  return json::read_text<std::vector<RawCard>>(cursor);
}

std::size_t RawCard::field_index(std::string_view key) { return json::RecordInfo<RawCard>::field_index(key); }

KOBRANT_JSON_RECORD_INSTANCE(RawCard);

}  // namespace kobrant
