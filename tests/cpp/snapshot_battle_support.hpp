#pragma once
// Random battles for the snapshot tests: the catalogue ids a reset accepts as a deck card.
#include <cstdint>
#include <vector>

#include "battle/battle_object.hpp"

namespace kobrant::snapshot_battle_support {

// Each card tried alone in both decks; the object is left with the last battle tried.
inline std::vector<std::int64_t> playable(BattleObject& obj) {
  std::vector<std::int64_t> ids;
  for (std::size_t id = 0; id < obj.catalogue.size(); ++id) {
    ResetArgs one;
    one.decks = {{static_cast<std::int64_t>(id)}, {static_cast<std::int64_t>(id)}};
    if (obj.reset(one)) ids.push_back(static_cast<std::int64_t>(id));
  }
  return ids;
}

}  // namespace kobrant::snapshot_battle_support
