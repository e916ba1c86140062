/*
 * Out-of-line readers for a projectile object, parsing either from a text cursor or from an
 * already parsed JSON value.
 */
#include "cardtable/raw_projectile_obj.hpp"

namespace kobrant {

std::expected<RawProjectileObj, std::string> RawProjectileObj::deserialize_text(json::Cursor& cursor) {
  return json::read_text<RawProjectileObj>(cursor);
}

// The value is moved from and should not be used afterwards.
std::expected<RawProjectileObj, std::string> RawProjectileObj::deserialize_value(json::Value&& value) {
  return json::from_value<RawProjectileObj>(std::move(value));
}

// The optional wrapper turns a null at the cursor into an empty result, where deserialize_text
// refuses it.
std::expected<std::optional<RawProjectileObj>, std::string> RawProjectileObj::deserialize_option_text(
    json::Cursor& cursor) {
  return json::read_text<std::optional<RawProjectileObj>>(cursor);
}

std::size_t RawProjectileObj::field_index(std::string_view key) {
  return json::RecordInfo<RawProjectileObj>::field_index(key);
}

KOBRANT_JSON_RECORD_INSTANCE(RawProjectileObj);

}  // namespace kobrant
