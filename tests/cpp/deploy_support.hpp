#pragma once
// The compiled-in card table with a few made-up cards the deploy tests need (a Mirror, a variant
// card, hero forms with abilities, a line troop, a three-tile building), and battles built on it.
#include <memory>
#include <string>
#include <vector>

#include "card/card_db.hpp"
#include "card_table_support.hpp"
#include "state/reset.hpp"

namespace kobrant::deploy_test {

using Fixture = card_table_support::Table;

const Fixture& fixture();

// A battle at tick 100 with Blue and Red each holding the named hand (queue: the rest of the
// deck), 10 elixir each, under the shipped calibration changed by `tweak`.
std::unique_ptr<BattleState> battle(const std::vector<std::string>& blue_hand,
                                    const std::vector<std::string>& red_hand = {},
                                    void (*tweak)(Calib&) = nullptr);

// Sets a side's hand to the named cards.
void set_hand(BattleState& st, Team team, const std::vector<std::string>& names);
// Whole elixir to internal units.
std::int64_t elixir(const BattleState& st, std::int64_t whole);

}  // namespace kobrant::deploy_test
