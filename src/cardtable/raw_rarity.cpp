/*
 * Defines the text reader and the JSON record instance for a rarity row.
 */
#include "cardtable/raw_rarity.hpp"

namespace kobrant {

std::expected<RawRarity, std::string> RawRarity::deserialize_text(json::Cursor& cursor) {
  return json::read_text<RawRarity>(cursor);
}

KOBRANT_JSON_RECORD_INSTANCE(RawRarity);

}  // namespace kobrant
