/*
 * Reads a whole card-table document from text through the generic reader, and emits its record
 * instance.
 */
#include "cardtable/raw_cards_file.hpp"

namespace kobrant {

std::expected<RawCardsFile, std::string> RawCardsFile::deserialize_text(std::string_view text) {
  return json::from_text<RawCardsFile>(text);
}

KOBRANT_JSON_RECORD_INSTANCE(RawCardsFile);

}  // namespace kobrant
