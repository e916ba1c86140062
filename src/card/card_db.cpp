/*
 * Appends cards with their name entries, looks up rows and names, and shapes load failures and the
 * table source as text.
 */
#include "card/card_db.hpp"

#include "fixed/error.hpp"

namespace kobrant {

std::expected<CardRow, std::string> CardDb::push_card(CardDb& db, CardDef card,
                                                      const std::optional<std::string>& second_name) {
  // The check covers second names too, so a card whose name is already an earlier card's second
  // name is refused as a duplicate.
  if (db.names.contains(card.name)) return std::unexpected("duplicate card " + card.name);
  if (db.cards.size() >= kMaxCards) return std::unexpected(std::string("too many cards"));
  const auto row = static_cast<CardRow>(db.cards.size());
  db.names.emplace(card.name, row);
  if (second_name) db.names.emplace(*second_name, row);  // an existing entry stays
  db.cards.push_back(std::move(card));
  return row;
}

void CardDb::row_outside(CardRow row) {
  internal_failure("card row " + std::to_string(row) + " outside the card database");
}

CardDef& CardDb::card_mut(CardRow row) {
  if (row >= cards.size()) row_outside(row);
  return cards[row];
}

std::optional<CardRow> CardDb::find(std::string_view name) const {
  // Builds a std::string from the view for each lookup, because the map is keyed by std::string.
  auto it = names.find(std::string(name));
  if (it == names.end()) return std::nullopt;
  return it->second;
}

std::string card_table_failure(std::string_view load_error) {
  constexpr std::string_view kPrefix = "cards.json: ";
  // An error that is already prefixed is kept as is; "x" becomes "cards.json: x".
  if (load_error.starts_with(kPrefix)) return std::string(load_error);
  return std::string(kPrefix) + std::string(load_error);
}

std::expected<std::string, std::string> card_table_source() {
  auto db = CardDb::load();
  if (!db) return std::unexpected(db.error());
  // Any source other than Fallback reads "embedded".
  return std::string(db->source == TableSource::Fallback ? "fallback" : "embedded");
}

}  // namespace kobrant
