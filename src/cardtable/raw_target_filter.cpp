/*
 * Out-of-line readers and key lookup for the target filter, each forwarding to the generic JSON
 * record helpers, plus the filter's record instance.
 */
#include "cardtable/raw_target_filter.hpp"

namespace kobrant {

std::expected<std::optional<RawTargetFilter>, std::string> RawTargetFilter::deserialize_text(json::Cursor& cursor) {
  return json::read_text<std::optional<RawTargetFilter>>(cursor);
}

std::expected<std::optional<RawTargetFilter>, std::string> RawTargetFilter::deserialize_value(json::Value&& value) {
  return json::from_value<std::optional<RawTargetFilter>>(std::move(value));
}

std::size_t RawTargetFilter::field_index(std::string_view key) {
  return json::RecordInfo<RawTargetFilter>::field_index(key);
}

KOBRANT_JSON_RECORD_INSTANCE(RawTargetFilter);

}  // namespace kobrant
