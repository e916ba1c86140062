/*
 * Defines the two readers of name-integer pair lists, one from a text cursor and one from a parsed
 * value, and emits the JSON code that the header declares extern for the four enchant records.
 */
#include "cardtable/raw_enchant_friends.hpp"

namespace kobrant {

std::expected<std::vector<NameIntPair>, std::string> read_name_int_pairs_text(json::Cursor& cursor) {
  return json::read_text<std::vector<NameIntPair>>(cursor);
}

std::expected<std::vector<NameIntPair>, std::string> read_name_int_pairs_value(json::Value&& value) {
  return json::from_value<std::vector<NameIntPair>>(std::move(value));
}

KOBRANT_JSON_RECORD_INSTANCE(RawEnchantCollect);
KOBRANT_JSON_RECORD_INSTANCE(RawEnchantBolt);
KOBRANT_JSON_RECORD_INSTANCE(RawEnchantBuff);
KOBRANT_JSON_RECORD_INSTANCE(RawEnchantFriends);

}  // namespace kobrant
