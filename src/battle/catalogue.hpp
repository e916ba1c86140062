#pragma once
// What the Battle object says of its catalogue without a battle: one row of card facts per
// catalogue card, and the units a card puts on the board with their hitpoints at a level.
#include <cstdint>
#include <expected>
#include <string>
#include <tuple>
#include <vector>

#include "battle/battle_object.hpp"

namespace kobrant {

// The JSON array of catalogue rows, or the failing operation's text.
std::expected<std::string, std::string> catalogue_json(const BattleObject& obj);

// (role, unit name, hitpoints) rows, or the refusal's text as the caller raises it.
using UnitHitpoints = std::tuple<std::string, std::string, std::int64_t>;
std::expected<std::vector<UnitHitpoints>, std::string> unit_hitpoints(const BattleObject& obj, std::int64_t card_id,
                                                                      std::int32_t level);

}  // namespace kobrant
