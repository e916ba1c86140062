#pragma once
// What the hero-run passes share: times in ticks, the ability a run reads, holds and self buffs.
#include <cstdint>
#include <variant>

#include "card/ability_def.hpp"
#include "state/battle_state.hpp"

namespace kobrant::hero_runs {

// A time in whole ticks, truncating.
std::int64_t ticks_of(const BattleState& st, std::int32_t ms);

// The ability effect of a card row; null when the card has none.
const AbilityEffect* ability_of(const BattleState& st, std::uint16_t row);

// The card's effect when it is of the variant a pass expects; a run reading anything else ends.
template <class E>
const E* effect_of(const BattleState& st, std::uint16_t row) {
  const AbilityEffect* ability = ability_of(st, row);
  return ability != nullptr ? std::get_if<E>(ability) : nullptr;
}

void stun_hold(BattleState& st, std::uint32_t slot, std::int32_t ms);
void self_buff(BattleState& st, std::uint32_t slot, const BuffApply& buff);

}  // namespace kobrant::hero_runs
