#pragma once
// The Target phase's share of hero abilities: taunts, the casting hero's held stun, the slap
// flight mask and the units whose own run or aim decides their target.
#include <cstdint>
#include <utility>
#include <vector>

#include "state/battle_state.hpp"

namespace kobrant {

struct TargetCtx;

// The first taunt among the steps of a card's ability, if it has one.
const TauntDef* taunt_of(const CardDef& def);

// A unit whose chain, spin or warp run, or whose sniper's aim, holds its target makes no decision.
bool run_decides_target(const BattleState& st, std::uint32_t slot);

// The casting heroes' held stuns, taken off for the decisions and put back after them.
void take_casting_holds(BattleState& st, std::vector<std::pair<std::uint32_t, std::int32_t>>& held);
void put_casting_holds(BattleState& st, const std::vector<std::pair<std::uint32_t, std::int32_t>>& held);

// Units in a slap flight that count as airborne; left empty when the arm or the runs say none.
void slap_air_mask(const BattleState& st, std::vector<std::uint8_t>& mask);

// A live taunt holds its victim's decided target on the taunter.
void taunt_override(const BattleState& st, const TargetCtx& ctx, std::vector<TargetDecision>& decisions);

}  // namespace kobrant
