#pragma once
// Format-3 snapshots: the card rows and card text that format knew, its card fingerprint, and
// the migration that rewrites a parsed format-3 document into a format-20 one before it is read.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "card/card_db.hpp"
#include "json/value.hpp"

namespace kobrant {

// The rows format 3 knew, ascending: no spell, not summoned only, no evolution, and no building
// without a means of attack.
std::vector<CardRow> v3_card_rows(const CardDb& db);

// The card's text as format 3 printed it: the current text with the fields added since cut
// off, or the refusal when the current text does not end the way the cut expects.
std::expected<std::string, std::string> debug_text_v3(const CardDef& card);

// FNV-1a 64 of "[" + the rows' format-3 texts joined by ", " + "]".
std::expected<std::uint64_t, std::string> cards_fingerprint_v3(const CardDb& db, const std::vector<CardRow>& rows);

// Rewrites the parsed format-3 document in place; gives the current row of each format-3 row.
std::expected<std::vector<std::uint16_t>, std::string> migrate_format3(json::Value& snapshot, const CardDb& db);

}  // namespace kobrant
