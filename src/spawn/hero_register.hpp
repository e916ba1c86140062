#pragma once
// Which unit cards a hero's button card stands for: the card itself and the other forms its
// ability names.
#include <cstdint>

namespace kobrant {

struct CardDb;

// Whether the button card covers a unit of the unit card.
bool hero_card_covers(const CardDb& db, std::uint16_t card, std::uint16_t unit);

}  // namespace kobrant
