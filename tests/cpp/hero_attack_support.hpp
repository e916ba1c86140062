#pragma once
// Made-up heroes for the Attack phase's hero parts: a decoy warper with a power shot, a siege
// form past the table's hero-form boundary, a chain champion, a lift, a quest, a warp strike, a ramp and a caster
// that keeps its target, with battles where the tests set units and runs down themselves.
#include <memory>
#include <string>

#include "card_table_support.hpp"
#include "state/battle_state.hpp"

namespace kobrant::hero_attack_test {

enum class AttackBuff : std::uint16_t { Ramp1, Ramp2, Strike, Might, Count };

struct Fixture : card_table_support::Table {
  std::uint16_t first_buff = 0;
  std::uint16_t buff(AttackBuff b) const {
    return static_cast<std::uint16_t>(first_buff + static_cast<std::uint16_t>(b));
  }
};

// The siege form's near reach and start radius, and the siege unit's own start radius.
constexpr std::int32_t kNearRange = 40000;
constexpr std::int32_t kNearStart = 9000;
constexpr std::int32_t kFarStart = 2000;
// The power shot: its side arrows' count and spacing.
constexpr std::int32_t kSideCount = 2;
constexpr std::int32_t kSideDistance = 1800;

// The dash reach of the chain champion's ability.
constexpr std::int32_t kChainReach = 90000;

const Fixture& fixture();

// A battle at tick 100, tick length 50; with_towers false takes the six towers off.
std::unique_ptr<BattleState> battle(bool with_towers = false);

// Sets a unit of the named card down now, deployed, and returns its slot.
std::uint32_t put(BattleState& st, const std::string& card, Team team, Vec2 at);

}  // namespace kobrant::hero_attack_test
