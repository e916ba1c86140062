#pragma once
// A slot's card row for the passes that look one up for every slot of every tick: inline, with
// the card database's own refusal of a row it does not hold.
#include <cstdint>
#include <string>

#include "card/card_db.hpp"

namespace kobrant {

inline const CardDef& card_row(const CardDb& db, std::uint16_t row) {
  if (row >= db.cards.size()) [[unlikely]]
    internal_failure("card row " + std::to_string(row) + " outside the card database");
  return db.cards[row];
}

}  // namespace kobrant
