#pragma once
// The compiled-in card table with made-up buffs and cards for the status tests (slows, stops,
// poisons and heals; a card immune to a buff, cards that change form, a kamikaze, an enchanter),
// and battles built on it with units set down where a test wants them.
#include <memory>
#include <string>

#include "card/card_db.hpp"
#include "card_table_support.hpp"
#include "state/reset.hpp"

namespace kobrant::status_test {

// Buff rows of the fixture, as offsets past the compiled-in table's own buffs.
enum class TestBuff : std::uint16_t {
  Slow,           // speed -30
  Freeze,         // speed and hit speed -100
  SpeedStop,      // speed -100 only
  Poison,         // a pulse every 1000 ms; crown towers take 35 %, buildings 50 %
  Fast,           // a pulse every 20 ms
  Heal,           // a pulse every 1000 ms, over-heal up to 120 %
  NoCrown,        // a pulse every 1000 ms, none of it on crown towers
  NoBuildings,    // ignores buildings
  Ignored,        // the card TestImmune never takes it
  Form,           // the form-while-buff buff of TestAbility
  Count,
};

struct Fixture : card_table_support::Table {
  std::uint16_t first_buff = 0;
  std::uint16_t buff(TestBuff b) const { return static_cast<std::uint16_t>(first_buff + static_cast<std::uint16_t>(b)); }
};

const Fixture& fixture();

// A battle at tick 100 between two decks of plain troops, at level 11.
std::unique_ptr<BattleState> battle();

// Sets a unit of the named card down now, deployed, and returns its slot.
std::uint32_t put(BattleState& st, const std::string& card, Team team = Team::Blue, Vec2 at = Vec2{160000, 200000});

// A buff hit with the fixture's buff and time, nothing else.
BuffHit buff_hit(BattleState& st, std::uint32_t slot, TestBuff b, std::int32_t time_ms, std::int32_t pulse = 0);

}  // namespace kobrant::status_test
