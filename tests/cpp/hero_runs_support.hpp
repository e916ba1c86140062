#pragma once
// Made-up hero forms for the run passes: each card carries one ability, with the units, buffs
// and spells its runs read, and battles where the tests set the units and runs down themselves.
#include <memory>
#include <string>

#include "card/card_db.hpp"
#include "card_table_support.hpp"
#include "state/reset.hpp"

namespace kobrant::hero_runs_test {

enum class RunBuff : std::uint16_t {
  Plain,      // speed -10
  Stop,       // hit speed -100
  SpeedStop,  // speed -100 only
  Ramp1,      // the ramp's first level
  Ramp2,      // the ramp's second level
  Hide,       // the reroll's hide
  Count,
};

struct Fixture : card_table_support::Table {
  std::uint16_t first_buff = 0;
  std::uint16_t buff(RunBuff b) const { return static_cast<std::uint16_t>(first_buff + static_cast<std::uint16_t>(b)); }
};

const Fixture& fixture();

// A battle at tick 100, tick length 50.
std::unique_ptr<BattleState> battle();

// Sets a unit of the named card down now, deployed, and returns its slot.
std::uint32_t put(BattleState& st, const std::string& card, Team team = Team::Blue, Vec2 at = Vec2{160000, 200000});

}  // namespace kobrant::hero_runs_test
