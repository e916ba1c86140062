#pragma once
// The spawn tests' shared step: a battle moved onto an edited copy of its card table.
#include <memory>

#include "combat_support.hpp"

namespace kobrant::spawn_test {

// Units already down keep their rows; the edit reaches what the battle reads of them from now on.
inline void edit_cards(combat_test::Board& b, const combat_test::CardEdit& edit) {
  auto copy = std::make_shared<CardDb>(*b.db);
  edit(*copy);
  b.db = copy;
  b.st->cards = core_cards_of(copy);
}

}  // namespace kobrant::spawn_test
