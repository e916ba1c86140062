#include "cardtable/raw_enchant_friends.hpp"

namespace kobrant {

std::expected<std::vector<NameIntPair>, std::string> read_name_int_pairs_text(json::Cursor& cursor) {
  return json::read_text<std::vector<NameIntPair>>(cursor);
}

std::expected<std::vector<NameIntPair>, std::string> read_name_int_pairs_value(json::Value&& value) {
  return json::from_value<std::vector<NameIntPair>>(std::move(value));
}

}  // namespace kobrant
