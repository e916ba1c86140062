// The first update of units released next to a tomb press's kill: under the start-of-tick arm
// they see the other units where those stood when the tick began, then the board is put back.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "combat_support.hpp"

namespace kobrant {
namespace tomb_press_first_update_test {

using combat_test::board;
using combat_test::Board;

// Two Red knights that swapped their nearness to (90000, 200000) during the tick's move: A was the
// nearer at its start, B is the nearer now. A Blue knight is released at that point.
struct Fixture {
  Board b;
  EntityId a;
  EntityId bee;
  Vec2 a_now{90000, 250000};
  Vec2 b_now{90000, 228000};
};

Fixture fixture(TombPressSpawnFirstUpdate arm) {
  Fixture f{board({}, [&](Calib& c) { c.tomb_press_spawn_first_update = arm; }), {}, {}};
  f.b.clear_towers();
  BattleState& st = *f.b.st;
  f.a = f.b.put(Team::Red, "Knight", {90000, 218000});
  f.bee = f.b.put(Team::Red, "Knight", {90000, 245000});
  st.scratch.pre.assign(st.ents.pos.begin(), st.ents.pos.end());
  st.ents.pos[f.a.index] = f.a_now;
  st.ents.pos[f.bee.index] = f.b_now;
  st.rebuild_grid();
  st.reap_begin();
  PendingSpawn p;
  p.card = f.b.row("Knight");
  p.level = 11;
  p.pos = {90000, 200000};
  p.team = Team::Blue;
  p.source = kNoCard;
  p.deploy_ms = 0;
  p.first_update = true;
  st.release(p);
  return f;
}

std::uint32_t released_knight(const Fixture& f) {
  const BattleState& st = *f.b.st;
  for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s)
    if (st.ents.alive[s] && st.ents.team[s] == Team::Blue) return s;
  ADD_FAILURE() << "no released knight";
  return 0;
}

TEST(TombPressFirstUpdate, UnitsNearTheirSidesKillStepOnTheStartOfTickBoard) {
  const auto post = TombPressSpawnFirstUpdate::PostMove;
  const auto start = TombPressSpawnFirstUpdate::Client15535StartOfTick;
  struct Case {
    const char* name;
    TombPressSpawnFirstUpdate arm;
    std::vector<TombPressKill> kills;
    bool sees_start;  // targets A, the nearer at the tick's start
  };
  const std::vector<Case> cases = {
      {"post move", post, {{Team::Blue, {90000, 200000}}}, false},
      {"no kill", start, {}, false},
      {"a kill at the unit", start, {{Team::Blue, {90000, 200000}}}, true},
      {"a kill 54000 away", start, {{Team::Blue, {90000 + 54000, 200000}}}, true},
      {"a kill 54001 away", start, {{Team::Blue, {90000 + 54001, 200000}}}, false},
      {"the other side's kill", start, {{Team::Red, {90000, 200000}}}, false},
      {"one of several kills", start, {{Team::Red, {90000, 200000}}, {Team::Blue, {90000, 160000}}}, true},
  };
  for (const Case& c : cases) {
    Fixture f = fixture(c.arm);
    BattleState& st = *f.b.st;
    ASSERT_GT(f.b.db->card(f.b.row("Knight")).sight_range, 60000);
    st.scratch.tomb_press_kills = c.kills;
    st.materialise_released();
    const std::uint32_t s = released_knight(f);
    EXPECT_EQ(st.ents.target[s], c.sees_start ? f.a : f.bee) << c.name;
    // The older units are back where the tick left them, and the kills are used up.
    EXPECT_EQ(st.ents.pos[f.a.index], f.a_now) << c.name;
    EXPECT_EQ(st.ents.pos[f.bee.index], f.b_now) << c.name;
    EXPECT_TRUE(st.scratch.tomb_press_kills.empty()) << c.name;
  }
}

// The others of the list step first, on the board as it stands; the tomb's units after them.
TEST(TombPressFirstUpdate, OtherNewUnitsSeeTheBoardAsItStands) {
  Fixture f = fixture(TombPressSpawnFirstUpdate::Client15535StartOfTick);
  BattleState& st = *f.b.st;
  PendingSpawn far;
  far.card = f.b.row("Knight");
  far.level = 11;
  far.pos = {90000, 200000 - 60000};
  far.team = Team::Blue;
  far.source = kNoCard;
  far.deploy_ms = 0;
  far.first_update = true;
  st.release(far);
  st.scratch.tomb_press_kills = {{Team::Blue, {90000, 200000 + 10000}}};
  st.materialise_released();
  int seen = 0;
  for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s) {
    if (!st.ents.alive[s] || st.ents.team[s] != Team::Blue) continue;
    ++seen;
    // A first step is short: each is still nearer its own birth point than the other's.
    const bool tomb = st.ents.pos[s].y > 170000;
    EXPECT_EQ(st.ents.target[s], tomb ? f.a : f.bee) << (tomb ? "the tomb's unit" : "70000 from the kill");
  }
  EXPECT_EQ(seen, 2);
}

// A unit made in this Reap has no start-of-tick point, even in the slot of a unit that died this
// tick: it is not put at the dead unit's point while the tomb's units step.
TEST(TombPressFirstUpdate, UnitsMadeInTheReapStayWhereTheyAre) {
  Board b = board({}, [](Calib& c) {
    c.tomb_press_spawn_first_update = TombPressSpawnFirstUpdate::Client15535StartOfTick;
  });
  b.clear_towers();
  BattleState& st = *b.st;
  const EntityId a = b.put(Team::Red, "Knight", {90000, 230000});
  const EntityId dead = b.put(Team::Red, "Knight", {90000, 212000});
  st.scratch.pre.assign(st.ents.pos.begin(), st.ents.pos.end());
  st.ents.remove(dead);
  st.rebuild_grid();
  st.reap_begin();
  // The Red knight takes the dead one's slot; the Blue one stands by the press.
  for (const auto& [side, y] : {std::pair{Team::Red, 280000}, std::pair{Team::Blue, 200000}}) {
    PendingSpawn p;
    p.card = b.row("Knight");
    p.level = 11;
    p.pos = {90000, y};
    p.team = side;
    p.source = kNoCard;
    p.deploy_ms = 0;
    p.first_update = true;
    st.release(p);
  }
  st.scratch.tomb_press_kills = {{Team::Blue, {90000, 200000}}};
  st.materialise_released();
  ASSERT_TRUE(st.ents.alive[dead.index]);
  ASSERT_EQ(st.ents.team[dead.index], Team::Red);
  for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s) {
    if (st.ents.alive[s] && st.ents.team[s] == Team::Blue) {
      EXPECT_EQ(st.ents.target[s], a);
    }
  }
}

}  // namespace tomb_press_first_update_test
}  // namespace kobrant
