/*
 * Hands both declared hero blocks to the generic json record reader. The text and value forms each
 * yield an optional record, and field_index looks a key up in the field table built from the
 * struct's json_record.
 */
#include "card/raw_hero_blocks.hpp"

namespace kobrant {

std::expected<std::optional<RawPowerShot>, std::string> RawPowerShot::deserialize_text(json::Cursor& cursor) {
  return json::read_text<std::optional<RawPowerShot>>(cursor);
}

std::expected<std::optional<RawPowerShot>, std::string> RawPowerShot::deserialize_value(json::Value&& value) {
  return json::from_value<std::optional<RawPowerShot>>(std::move(value));
}

std::size_t RawPowerShot::field_index(std::string_view key) { return json::RecordInfo<RawPowerShot>::field_index(key); }

std::expected<std::optional<RawSpinArea>, std::string> RawSpinArea::deserialize_text(json::Cursor& cursor) {
  return json::read_text<std::optional<RawSpinArea>>(cursor);
}

std::expected<std::optional<RawSpinArea>, std::string> RawSpinArea::deserialize_value(json::Value&& value) {
  return json::from_value<std::optional<RawSpinArea>>(std::move(value));
}

std::size_t RawSpinArea::field_index(std::string_view key) { return json::RecordInfo<RawSpinArea>::field_index(key); }

}  // namespace kobrant
