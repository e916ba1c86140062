// Battles under the trace-fitted 2026 walk: a troop walks its lane over a bridge to the tower
// under every arm of the walk's laws, a flyer heads straight over the river, a route is replanned
// only when its own side's buildings change, and a whole battle runs alike twice and after a
// save and load at random ticks.
#include <gtest/gtest.h>

#include <random>

#include "card/card_db.hpp"
#include "combat_support.hpp"
#include "fixed_test_print.hpp"
#include "path/path2026.hpp"
#include "reload_support.hpp"

namespace kobrant {
namespace oracle2026_battle_test {

using combat_test::Board;

void trace_fitted(Calib& c) { c.path_search = PathSearch::TraceFittedAstar; }

bool wet(const Arena& a, Vec2 p) {
  const path2026::Cell c = path2026::cell_of(a, p);
  return (a.cell_at(c.col, c.row) & a.bit_water) != 0;
}

std::int32_t tower_damage(const BattleState& st, Team team) {
  std::int32_t lost = 0;
  for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s)
    if (st.ents.alive[s] && st.ents.team[s] == team && st.ents.kind[s] != EntityKind::Troop)
      lost += st.ents.max_hp[s] - st.ents.hp[s];
  return lost;
}

TEST(Oracle2026Battle, ATroopWalksItsLaneOverTheBridgeToTheTowerUnderEveryArm) {
  struct Case {
    const char* what;
    void (*edit)(Calib&);
  } const cases[] = {
      {"shipped laws", [](Calib&) {}},
      {"boxes block", [](Calib& c) { c.occluded_cells = OccludedCells::Block; }},
      {"octile heuristic", [](Calib& c) { c.heuristic_form = HeuristicForm::OctileOverGoalSet; }},
      {"row-major ties", [](Calib& c) { c.tie_break = TieBreak::RowMajor; }},
      {"diagonal-first ties", [](Calib& c) { c.tie_break = TieBreak::DiagFirst; }},
      {"euclid arrival", [](Calib& c) { c.waypoint_arrive_rule = WaypointArriveRule::EuclidPostMove; }},
      {"tick-index stomp", [](Calib& c) { c.stomp_schedule = StompSchedule::TickIndexMod; }},
  };
  for (const auto& k : cases) {
    // A stomping Knight, so that both pause schedules have something to pause.
    Board b = combat_test::board(
        [](CardDb& db) {
          combat_test::card(db, "Knight").stop_movement_after_ms = 600;
          combat_test::card(db, "Knight").wait_ms = 200;
        },
        [&](Calib& c) {
          trace_fitted(c);
          k.edit(c);
        });
    BattleState& st = *b.st;
    const EntityId knight = b.put(Team::Blue, "Knight", {63000, 150000});
    const std::uint32_t u = knight.index;
    bool crossed = false;
    std::uint32_t paused = 0;
    while (st.tick < 1500 && tower_damage(st, Team::Red) == 0) {
      const Vec2 before = st.ents.pos[u];
      st.tick_once();
      ASSERT_TRUE(st.ents.is_live(knight)) << k.what;
      ASSERT_FALSE(wet(st.arena, st.ents.pos[u])) << k.what << " at tick " << st.tick << testing::PrintToString(st.ents.pos[u]);
      crossed = crossed || st.ents.pos[u].y > st.arena.water_y_max;
      paused += st.ents.pos[u] == before && st.ents.route[u].size() > 0 ? 1 : 0;
    }
    EXPECT_TRUE(crossed) << k.what;
    EXPECT_GT(tower_damage(st, Team::Red), 0) << k.what;
    EXPECT_GT(paused, 0u) << k.what;
    // At the tower it stands while it strikes.
    const Vec2 there = st.ents.pos[u];
    for (int t = 0; t < 20; ++t) st.tick_once();
    EXPECT_EQ(st.ents.pos[u], there) << k.what;
    EXPECT_EQ(st.scratch.path_steps[u], Vec2{}) << k.what;
  }
}

TEST(Oracle2026Battle, AUnitInRangeDropsItsRouteAndTakesNoStep) {
  Board b = combat_test::board({}, trace_fitted);
  BattleState& st = *b.st;
  // Beside Red's left princess tower, aiming at it but not yet swinging, with a route left from
  // before.
  const std::uint32_t u = b.put(Team::Blue, "Knight", {63000, 459000 - 4000}).index;
  std::optional<EntityId> tower;
  for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s)
    if (st.ents.alive[s] && st.ents.pos[s] == Vec2{63000, 459000}) tower = st.ents.id_of(s);
  ASSERT_TRUE(tower);
  st.ents.target[u] = tower;
  st.ents.route[u] = {Vec2{63000, 300000}};
  st.ents.route_goal[u] = Vec2{7, 33};
  st.ents.seg_dir[u] = Vec2{0, 256};
  st.build_obstacles();
  st.phase_path_2026();
  EXPECT_TRUE(st.ents.route[u].empty());
  EXPECT_FALSE(st.ents.route_goal[u].has_value());
  EXPECT_EQ(st.ents.seg_dir[u], Vec2{});
  EXPECT_EQ(st.scratch.path_steps[u], Vec2{});
}

TEST(Oracle2026Battle, AFlyerHeadsStraightOverTheRiver) {
  Board b = combat_test::board({}, trace_fitted);
  BattleState& st = *b.st;
  const EntityId m = b.put(Team::Blue, "Minions", {150000, 200000});
  bool over_water = false;
  for (int t = 0; t < 400 && !over_water; ++t) {
    st.tick_once();
    ASSERT_TRUE(st.ents.is_live(m));
    // Its route is its target's point alone, and it never plans.
    ASSERT_EQ(st.ents.route[m.index].size(), 1u);
    ASSERT_FALSE(st.ents.route_goal[m.index].has_value());
    over_water = wet(st.arena, st.ents.pos[m.index]);
  }
  EXPECT_TRUE(over_water);
}

TEST(Oracle2026Battle, OnlyItsOwnSidesBuildingsReplanARoute) {
  Board b = combat_test::board({}, trace_fitted);
  BattleState& st = *b.st;
  const std::uint32_t u = b.put(Team::Blue, "Knight", {63000, 150000}).index;
  for (int t = 0; t < 5; ++t) st.tick_once();
  const std::uint32_t planned = st.ents.last_plan_tick[u];
  ASSERT_EQ(planned, st.path_rt.obstacle_digests[0]);
  ASSERT_FALSE(st.ents.route[u].empty());
  // An enemy building: the route and its plan stay.
  const EntityId cannon = b.put(Team::Red, "Cannon", {250000, 400000});
  st.tick_once();
  EXPECT_EQ(st.ents.last_plan_tick[u], planned);
  st.ents.remove(cannon);
  // One of its own side's: a new plan under the new digest.
  b.put(Team::Blue, "Cannon", {250000, 100000});
  st.tick_once();
  EXPECT_NE(st.path_rt.obstacle_digests[0], planned);
  EXPECT_EQ(st.ents.last_plan_tick[u], st.path_rt.obstacle_digests[0]);
}

// A flyer's step takes its speed column as it stands: a buff that changes a walker's pace
// leaves it alone.
TEST(Oracle2026Battle, AFlyerStepsAtItsRawSpeed) {
  std::uint16_t rage = 0;
  Board b = combat_test::board(
      [&](CardDb& db) {
        BuffDef d;
        d.speed_pct = 135;
        db.buffs.push_back(d);
        rage = static_cast<std::uint16_t>(db.buffs.size());
      },
      trace_fitted);
  BattleState& st = *b.st;
  const EntityId m = b.put(Team::Blue, "Minions", {150000, 150000});
  st.ents.target[m.index] = b.put(Team::Red, "Knight", {150000, 250000});
  st.ents.buff(m.index, 0).id = rage;
  ASSERT_NE(st.effective_speed(m.index), st.ents.speed[m.index]);
  st.build_obstacles();
  st.phase_path_2026();
  EXPECT_EQ(st.scratch.path_steps[m.index], path2026::step_delta(st.ents.speed[m.index], Vec2{0, 256}));
}

// Under the tick-index schedule the pause test is asked with the ticks walked before this one:
// walking 500 ms and standing 500 at 50 ms a tick, the 11th to the 19th stand.
TEST(Oracle2026Battle, TheTickIndexPauseCountsTheTicksWalkedBefore) {
  struct Case {
    std::uint32_t walked;
    bool stands;
  };
  for (const Case& c : {Case{9, false}, Case{10, true}, Case{18, true}, Case{19, false}}) {
    Board b = combat_test::board(
        [](CardDb& db) {
          combat_test::card(db, "Knight").stop_movement_after_ms = 500;
          combat_test::card(db, "Knight").wait_ms = 500;
        },
        [](Calib& cal) {
          trace_fitted(cal);
          cal.stomp_schedule = StompSchedule::TickIndexMod;
        });
    BattleState& st = *b.st;
    ASSERT_EQ(st.calib.tick_ms, 50);
    const std::uint32_t u = b.put(Team::Blue, "Knight", {63000, 150000}).index;
    st.ents.move_ticks[u] = c.walked;
    st.build_obstacles();
    st.phase_path_2026();
    EXPECT_EQ(st.scratch.path_steps[u] == Vec2{}, c.stands) << c.walked;
    EXPECT_EQ(st.ents.move_ticks[u], c.walked + 1);
  }
}

// A segment's direction is fixed by its first step: a unit off the line keeps it until the
// waypoint is reached, though each step heads for the waypoint.
TEST(Oracle2026Battle, ASegmentKeepsTheDirectionOfItsFirstStep) {
  Board b = combat_test::board({}, [](Calib& c) {
    trace_fitted(c);
    c.waypoint_arrive_rule = WaypointArriveRule::EuclidPostMove;
  });
  BattleState& st = *b.st;
  const std::uint32_t u = b.put(Team::Blue, "Knight", {63000, 150000}).index;
  st.build_obstacles();
  st.phase_path_2026();
  ASSERT_FALSE(st.ents.route[u].empty());
  st.ents.route[u].back() = Vec2{63000, 240000};
  st.ents.seg_dir[u] = Vec2{181, 181};
  st.phase_path_2026();
  ASSERT_EQ(st.ents.route[u].back(), (Vec2{63000, 240000})) << "kept, not planned again";
  EXPECT_EQ(st.ents.seg_dir[u], (Vec2{181, 181}));
  EXPECT_EQ(st.scratch.path_steps[u].x, 0);
  EXPECT_GT(st.scratch.path_steps[u].y, 0);
}

struct Armies {
  Board b = combat_test::board(
      [](CardDb& db) {
        combat_test::card(db, "Giant").stop_movement_after_ms = 500;
        combat_test::card(db, "Giant").wait_ms = 300;
      },
      trace_fitted);
  Armies() {
    const char* const blue[] = {"Knight", "Giant", "Musketeer", "Minions", "Valkyrie", "HogRider", "Archer", "Knight"};
    const char* const red[] = {"Valkyrie", "Knight", "BabyDragon", "Giant", "Archer", "Musketeer", "Knight", "MiniPekka"};
    for (std::int32_t k = 0; k < 8; ++k) {
      const std::int32_t x = k % 2 ? 250000 : 70000;
      b.put(Team::Blue, blue[k], {x + 3000 * k, 120000 + 8000 * k});
      b.put(Team::Red, red[k], {x - 2000 * k, 450000 - 8000 * k});
    }
    // A building in the way of the left lane.
    b.put(Team::Red, "Cannon", {70000, 380000});
  }
};

// Now and then another Knight for a side, as a played card would bring.
void feed(BattleState& st, std::mt19937& r) {
  if (r() % 90 != 0) return;
  const bool red = r() % 2 == 1;
  const auto row = static_cast<std::uint16_t>(*st.combat_db()->find("Knight"));
  const auto made = st.spawn_now(red ? Team::Red : Team::Blue, row, 11, red ? 250000 : 70000, red ? 440000 : 130000,
                                 EntityKind::Troop, true);
  if (!made) return;
  st.ents.deploy_ms[made->index] = 0;
  st.on_deployed(made->index);
  st.rebuild_grid();
}

TEST(Oracle2026Battle, FightsOnAndRunsAlikeTwice) {
  Armies one, two;
  std::mt19937 r1(7), r2(7);
  const auto h1 = combat_test::hashes_until(*one.b.st, 1500, r1, feed);
  const auto h2 = combat_test::hashes_until(*two.b.st, 1500, r2, feed);
  EXPECT_EQ(h1, h2);
  // It went somewhere: a side won, or at least struck a tower.
  const BattleState& st = *one.b.st;
  EXPECT_TRUE(decided(st.outcome) || tower_damage(st, Team::Red) + tower_damage(st, Team::Blue) > 0);
}

TEST(Oracle2026Battle, LoadedAtRandomTicksRunsOnAlike) {
  for (const unsigned seed : {3u, 17u, 29u, 44u}) {
    Armies a;
    BattleState& st = *a.b.st;
    std::mt19937 rnd(seed);
    const auto save_at = static_cast<std::uint32_t>(st.tick + 20 + rnd() % 400);
    EXPECT_TRUE(combat_test::reloads_alike(a.b, st, save_at, save_at + 300, rnd, feed)) << "seed " << seed;
  }
}

}  // namespace oracle2026_battle_test
}  // namespace kobrant
