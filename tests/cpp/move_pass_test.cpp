#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "combat_support.hpp"
#include "move/contact.hpp"
#include "path/grid16402.hpp"
#include "target/target_ctx.hpp"
#include "target/targeting.hpp"

namespace kobrant {
namespace move_pass_test {

struct Field {
  combat_test::Board b;
  EntityId knight;
};

// A Blue Knight in its own half of the left lane, the crown towers standing.
Field lone_knight() {
  Field r{combat_test::board(), {}};
  r.knight = r.b.put(Team::Blue, "Knight", {63000, 150000});
  return r;
}

void pass(BattleState& st) { st.phase_path16402_for(std::nullopt, {}, {}, {}); }

TEST(MovePass, PlansWalksAndLeavesTheDisplacement) {
  Field r = lone_knight();
  BattleState& st = *r.b.st;
  const std::uint32_t k = r.knight.index;
  pass(st);
  ASSERT_FALSE(st.ents.route[k].empty());
  ASSERT_TRUE(st.ents.route_goal[k].has_value());
  // The goal cell first; its centre is the route's first waypoint.
  const Vec2 goal = *st.ents.route_goal[k];
  EXPECT_EQ(st.ents.route[k].front(), Arena::cell_centre(9000, goal.x, goal.y));
  EXPECT_EQ(st.ents.last_plan_tick[k], st.path_rt.obstacle_digests[0]);
  const Vec2 d = st.scratch.path_steps[k];
  EXPECT_GT(d.y, 0);
  EXPECT_EQ((st.ents.pos[k].x + d.x) % 18, 0);
  EXPECT_EQ(st.scratch.walk_step[k], 60);
  // Buildings and towers take no step.
  for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s) {
    if (s != k) {
      EXPECT_EQ(st.scratch.path_steps[s], Vec2{}) << s;
    }
  }
}

TEST(MovePass, ReplansOnlyForItsOwnSidesBuildings) {
  Field r = lone_knight();
  BattleState& st = *r.b.st;
  const std::uint32_t k = r.knight.index;
  pass(st);
  const std::uint32_t digest = st.ents.last_plan_tick[k];
  st.ents.seg_dir[k] = Vec2{0, 256};

  // An enemy building's death leaves the unit's digest, so nothing is asked.
  st.ents.remove(*st.towers[1][2]);
  pass(st);
  EXPECT_EQ(st.ents.last_plan_tick[k], digest);
  EXPECT_NE(st.ents.seg_dir[k], Vec2{});

  // A friendly one far off the route: planned again, and SAMEPATH keeps the route.
  const std::vector<Vec2> before = st.ents.route[k];
  st.ents.seg_dir[k] = Vec2{0, 256};
  st.ents.remove(*st.towers[0][2]);
  pass(st);
  EXPECT_NE(st.ents.last_plan_tick[k], digest);
  EXPECT_EQ(st.ents.last_plan_tick[k], st.path_rt.obstacle_digests[0]);
  // The kept route, less what this tick's step consumed.
  ASSERT_LE(st.ents.route[k].size(), before.size());
  EXPECT_TRUE(std::equal(st.ents.route[k].begin(), st.ents.route[k].end(), before.begin()));
}

TEST(MovePass, AFriendlyBuildingOnTheRouteTurnsIt) {
  Field r = lone_knight();
  BattleState& st = *r.b.st;
  const std::uint32_t k = r.knight.index;
  pass(st);
  const std::vector<Vec2> before = st.ents.route[k];
  ASSERT_GE(before.size(), 8u);
  // A Cannon right on the next stretch of the route.
  const Vec2 on = before[before.size() - 6];
  r.b.put(Team::Blue, "Cannon", on);
  pass(st);
  const auto& after = st.ents.route[k];
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(std::find(after.begin(), after.end(), on), after.end());
}

TEST(MovePass, BusyAndInRangeUnitsStand) {
  Field r = lone_knight();
  BattleState& st = *r.b.st;
  const std::uint32_t k = r.knight.index;
  pass(st);
  ASSERT_FALSE(st.ents.route[k].empty());
  st.ents.attack_phase[k] = AttackPhase::Windup;
  pass(st);
  EXPECT_TRUE(st.ents.route[k].empty());
  EXPECT_FALSE(st.ents.route_goal[k].has_value());
  EXPECT_EQ(st.scratch.walk_step[k], 0);
  // A stunned unit under the shipped keys keeps its route and stands.
  st.ents.attack_phase[k] = AttackPhase::Idle;
  pass(st);
  const std::size_t held = st.ents.route[k].size();
  ASSERT_GT(held, 0u);
  st.ents.stun_ms[k] = 500;
  pass(st);
  EXPECT_EQ(st.ents.route[k].size(), held);
  EXPECT_EQ(st.scratch.walk_step[k], 0);
}

TEST(MovePass, LadderTickReplacesTheWalk) {
  Field r = lone_knight();
  BattleState& st = *r.b.st;
  const std::uint32_t k = r.knight.index;
  ASSERT_TRUE(st.arm_ladder(k, {3500, 8000}, 100, Team::Red, false));  // start speed 75
  const std::int32_t steps[] = {50, 25, 0, -25};
  for (const std::int32_t want : steps) {
    pass(st);
    EXPECT_EQ(st.scratch.pushed[k], 1);
    EXPECT_EQ(st.scratch.walk_step[k], want);
    st.phase_move();
  }
  EXPECT_FALSE(st.ents.push_active[k]);
  EXPECT_TRUE(st.ents.route[k].empty());  // dropped at the ladder's end
  pass(st);
  EXPECT_EQ(st.scratch.pushed[k], 0);
}

TEST(MovePass, TheDoomedMaskCountsThePendingHitsThatLand) {
  struct Case {
    const char* what;
    std::int32_t shield;
    bool hidden;
    std::vector<std::pair<std::int32_t, bool>> hits;  // amount, ignores hide
    bool doomed;
  };
  const Case cases[] = {
      {"hits to its hitpoints", 0, false, {{60, false}, {40, false}}, true},
      {"one short", 0, false, {{60, false}, {39, false}}, false},
      {"a shield", 1, false, {{500, false}}, false},
      {"hidden", 0, true, {{500, false}}, false},
      {"hidden, a hit that lands on it", 0, true, {{500, true}}, true},
  };
  for (const Case& c : cases) {
    Field r = lone_knight();
    BattleState& st = *r.b.st;
    st.calib.dying_unit_visibility = DyingUnitVisibility::ClientDoomedStatic;
    const std::uint32_t k = r.knight.index;
    st.ents.hp[k] = 100;
    st.ents.shield[k] = c.shield;
    if (c.hidden) st.ents.hide[k] = HideState::Hidden;
    for (const auto& [amount, lands] : c.hits) st.dmg.hits.push_back(Hit{r.knight, amount, lands, false});
    pass(st);
    ASSERT_GT(st.scratch.move_doomed.size(), k);
    EXPECT_EQ(st.scratch.move_doomed[k] != 0, c.doomed) << c.what;
  }
}

TEST(MovePass, UnitsUnderGroundAndRidersTakeNoUpdate) {
  for (const bool rider : {false, true}) {
    Field r = lone_knight();
    BattleState& st = *r.b.st;
    const std::uint32_t k = r.knight.index;
    if (rider) {
      st.ents.attached_to[k] = r.b.put(Team::Blue, "Knight", {63000, 120000});
    } else {
      st.ents.tunnel_dest[k] = Vec2{63000, 400000};
    }
    pass(st);
    EXPECT_EQ(st.scratch.path_steps[k], Vec2{}) << rider;
    EXPECT_TRUE(st.ents.route[k].empty()) << rider;
  }
}

TEST(MovePass, TroopsMoveInCreationOrderWhateverTheirSlots) {
  // Two overlapping walkers: the first to move meets the other where it stood, the second meets
  // the first where it has gone. With the made-first unit in the higher slot the pass must give
  // what it gives with the same units made in slot order.
  const Vec2 p{63000, 150000}, q{66600, 150000};
  std::array<Vec2, 2> by_seq{};  // the steps of the units standing at p and at q
  std::array<Vec2, 2> by_slot{};
  {
    Field r{combat_test::board(), {}};
    const EntityId a = r.b.put(Team::Blue, "Knight", p);
    const EntityId b = r.b.put(Team::Blue, "Knight", q);
    BattleState& st = *r.b.st;
    std::swap(st.ents.creation_seq[a.index], st.ents.creation_seq[b.index]);  // q's unit made first
    pass(st);
    by_seq = {st.scratch.path_steps[a.index], st.scratch.path_steps[b.index]};
  }
  {
    Field r{combat_test::board(), {}};
    const EntityId first = r.b.put(Team::Blue, "Knight", q);
    const EntityId second = r.b.put(Team::Blue, "Knight", p);
    BattleState& st = *r.b.st;
    if (st.ents.creation_seq[first.index] > st.ents.creation_seq[second.index])
      std::swap(st.ents.creation_seq[first.index], st.ents.creation_seq[second.index]);
    pass(st);
    by_slot = {st.scratch.path_steps[second.index], st.scratch.path_steps[first.index]};
  }
  EXPECT_EQ(by_seq, by_slot);
}

TEST(MovePass, LadderRequestsOfUnitsOffTheirLadderAreDropped) {
  Field r = lone_knight();
  BattleState& st = *r.b.st;
  const EntityId other = r.b.put(Team::Blue, "Knight", {90000, 150000});
  ASSERT_TRUE(st.arm_ladder(r.knight.index, {3500, 8000}, 1000, Team::Red, false));
  st.ladder_asks = {LadderAsk{other, true, std::nullopt}, LadderAsk{r.knight, false, std::nullopt}};
  pass(st);
  ASSERT_EQ(st.ladder_asks.size(), 1u);
  EXPECT_EQ(std::get<0>(st.ladder_asks[0]), r.knight);
}

TEST(MovePass, AWaitingMemberTakesOnlyItsPull) {
  for (const std::int32_t wait : {0, 1}) {
    Field r = lone_knight();
    BattleState& st = *r.b.st;
    st.ents.stagger_ms[r.knight.index] = wait;
    pass(st);
    EXPECT_EQ(st.scratch.path_steps[r.knight.index] == Vec2{}, wait == 1) << wait;
  }
}

TEST(MovePass, AGoneTargetLeavesTheUnitToItsTowerAndALadderAsksAtMost250) {
  Field plain = lone_knight();
  pass(*plain.b.st);
  Field r = lone_knight();
  BattleState& st = *r.b.st;
  const EntityId gone = r.b.put(Team::Red, "Knight", {63000, 200000});
  st.ents.remove(gone);
  st.ents.target[r.knight.index] = gone;
  pass(st);
  EXPECT_EQ(st.ents.route_goal[r.knight.index], plain.b.st->ents.route_goal[plain.knight.index]);
  EXPECT_EQ(st.scratch.path_steps[r.knight.index], plain.b.st->scratch.path_steps[plain.knight.index]);
  // A ladder loaded with 300 steps 275 on its first tick, of which the pass records 250.
  Field l = lone_knight();
  ASSERT_TRUE(l.b.st->arm_ladder(l.knight.index, {3500, 5000}, 1800, Team::Red, false));
  EXPECT_EQ(l.b.st->ents.push_speed[l.knight.index], 300);
  pass(*l.b.st);
  EXPECT_EQ(l.b.st->scratch.walk_step[l.knight.index], 250);
}

TEST(MovePass, TheStompClockPausesTheWalk) {
  // Stop 500 and wait 500 at 50 ms a tick: the clock reads 50 ... 500 moving, 550 ... 950
  // paused, and wraps to 0 on the 20th tick, a moving one. Under the tick-index schedule tick
  // k + 1 pauses when (k + 1) x 50 mod 1000 passes 500. A rage stretches the clock's tick to 67.
  struct Case {
    StompSchedule schedule;
    bool rage;
  };
  for (const Case c : {Case{StompSchedule::MsClock, false}, Case{StompSchedule::TickIndexMod, false},
                       Case{StompSchedule::MsClock, true}}) {
    Field r{combat_test::board([](CardDb& db) {
              CardDef& k = combat_test::card(db, "Knight");
              k.stop_movement_after_ms = 500;
              k.wait_ms = 500;
              BuffDef rage;
              rage.speed_pct = 135;
              db.buffs.push_back(rage);
            }, [&](Calib& cal) { cal.stomp_schedule = c.schedule; }),
            {}};
    r.knight = r.b.put(Team::Blue, "Knight", {63000, 150000});
    BattleState& st = *r.b.st;
    const std::uint32_t k = r.knight.index;
    if (c.rage) st.ents.buff(k, 0) = BuffSlot{.id = static_cast<std::uint16_t>(r.b.db->buffs.size()), .ms = 100000};
    std::vector<bool> moving;
    std::vector<std::int32_t> clock;
    for (int t = 1; t <= 21; ++t) {
      pass(st);
      moving.push_back(st.scratch.walk_step[k] > 0);
      clock.push_back(st.ents.stomp_clock[k]);
      st.phase_move();
    }
    if (c.rage) {
      EXPECT_EQ(clock[0], 67);
      continue;
    }
    for (int t = 1; t <= 21; ++t) {
      const bool want = t <= 10 || t >= 20;
      EXPECT_EQ(moving[static_cast<std::size_t>(t - 1)], want) << "tick " << t << " " << static_cast<int>(c.schedule);
    }
    if (c.schedule == StompSchedule::MsClock) {
      EXPECT_EQ(clock[9], 500);
      EXPECT_EQ(clock[18], 950);
      EXPECT_EQ(clock[19], 0);
    }
  }
}

TEST(MovePass, APausedWalkerStillPassesTheWaypointItStandsOn) {
  Field r{combat_test::board([](CardDb& db) {
            CardDef& k = combat_test::card(db, "Knight");
            k.stop_movement_after_ms = 500;
            k.wait_ms = 500;
          }),
          {}};
  r.knight = r.b.put(Team::Blue, "Knight", {63000, 150000});
  BattleState& st = *r.b.st;
  const std::uint32_t k = r.knight.index;
  pass(st);
  st.phase_move();
  const std::size_t before = st.ents.route[k].size();
  ASSERT_GT(before, 1u);
  st.ents.stomp_clock[k] = 550;  // the next tick is paused
  pass(st);
  EXPECT_EQ(st.scratch.walk_step[k], 0);
  EXPECT_LT(st.ents.route[k].size(), before);
}

TEST(MovePass, AChargedUnitIsNotTurnedByALighterWalker) {
  for (const bool charged : {false, true}) {
    Field r{combat_test::board([](CardDb& db) { combat_test::card(db, "Knight").charge = ChargeDef{250, 0, 100}; }), {}};
    BattleState& st = *r.b.st;
    r.b.clear_towers();
    r.knight = r.b.put(Team::Blue, "Knight", {63000, 150000});
    const std::uint32_t k = r.knight.index;
    st.ents.facing[k] = {0, 256};
    st.ents.charged[k] = charged;
    // A lighter enemy coming the other way just ahead, inside the look circle.
    const EntityId light = r.b.put(Team::Red, "Skeleton", {63000, 150000 + 18 * 400});
    st.ents.facing[light.index] = {0, -256};
    ASSERT_LT(move16402::Body::of_entity(st, light.index).mass, move16402::Body::of_entity(st, k).mass);
    st.ents.target[k] = std::nullopt;
    st.ents.attack_phase[k] = AttackPhase::Idle;
    pass(st);
    EXPECT_EQ(st.ents.avoid_offset[k] == 0, charged) << charged;
  }
}

TEST(MovePass, AWalkerOfACardWithAComboTestsItsRangeWithoutItsOwnRadius) {
  // Its target stands 5000 past range and the target's radius: in range with the walker's own
  // radius, out of it without. A unit that was walking (it holds a goal cell) counts none and
  // walks on; one that was not counts its own and stands.
  for (const bool walking : {false, true}) {
    Field r{combat_test::board([](CardDb& db) { combat_test::card(db, "Knight").combo = ComboDef{}; }), {}};
    r.b.clear_towers();
    BattleState& st = *r.b.st;
    r.knight = r.b.put(Team::Blue, "Knight", {63000, 150000});
    const std::uint32_t k = r.knight.index;
    const std::int32_t range = r.b.db->card(st.ents.card[k]).range;
    const EntityId t = r.b.put(Team::Red, "Knight", {63000, 150000 + range + 9000 + 5000});
    st.ents.target[k] = t;
    if (walking) st.ents.route_goal[k] = Vec2{7, 17};
    pass(st);
    EXPECT_EQ(st.scratch.walk_step[k] > 0, walking) << walking;
  }
}

TEST(MovePass, NoTroopsMovesNobody) {
  auto b = combat_test::board();
  BattleState& st = *b.st;
  pass(st);
  ASSERT_EQ(st.scratch.path_steps.size(), st.ents.slot_count());
  for (const Vec2 d : st.scratch.path_steps) EXPECT_EQ(d, Vec2{});
  ASSERT_TRUE(st.grid16402.has_value());
  EXPECT_EQ(st.grid16402->epochs, st.path_rt.obstacle_digests);
}

// A Blue Knight at (3750, y) native whose target, a Red Knight of radius 0 that does not move,
// stands straight ahead of it at (3750, ty).
struct Approach {
  combat_test::Board b;
  EntityId k, t;
  std::int32_t reach;  // native: where the walk stops short of the target's point
};

Approach approach(std::int32_t y, std::int32_t ty) {
  Approach a{combat_test::board(), {}, {}, 0};
  a.b.clear_towers();
  BattleState& st = *a.b.st;
  a.k = a.b.put(Team::Blue, "Knight", {3750 * 18, y * 18});
  a.t = a.b.put(Team::Red, "Knight", {3750 * 18, ty * 18});
  st.ents.radius[a.t.index] = 0;
  st.ents.speed[a.t.index] = 0;
  st.ents.target[a.k.index] = a.t;
  const CardDef& d = a.b.db->card(st.ents.card[a.k.index]);
  a.reach = (counted_own_radius(st.calib, d, st.ents.radius[a.k.index]) + d.range) / 18;
  return a;
}

// A unit standing in its goal cell but out of reach has no route to walk: it steps straight at
// its target and stops where its reach begins, neither standing nor walking on past it.
TEST(MovePass, AUnitInItsGoalCellWalksStraightToWhereItsReachBegins) {
  const std::int32_t reach = approach(0, 0).reach;
  // The reach ends 200 into row 16: a unit below it in that row stands in the row's goal cell.
  const std::int32_t ty = 16 * 500 + 200 + reach;
  for (const std::int32_t short_by : {1, 30, 59, 60, 61, 150}) {
    Approach a = approach(ty - reach - short_by, ty);
    BattleState& st = *a.b.st;
    const std::uint32_t k = a.k.index;
    ASSERT_FALSE(in_reach(st.calib, st.ents.pos[k], a.b.db->card(st.ents.card[k]).range, st.ents.radius[k],
                          st.ents.pos[a.t.index], 0))
        << short_by;
    pass(st);
    EXPECT_EQ(st.ents.route_goal[k], (Vec2{7, 16})) << short_by;
    EXPECT_TRUE(st.ents.route[k].empty()) << short_by;
    EXPECT_EQ(st.scratch.path_steps[k], (Vec2{0, std::min(short_by, 60) * 18})) << short_by;
  }
}

// The avoidance scan meets a static body (a staggered friend) on the unit's last waypoint, its goal
// cell's centre: it drops no waypoint for it, as it would for one on the way there.
TEST(MovePass, AStaticBodyOnTheGoalDropsNoWaypoint) {
  // The goal is two cells up (9250), the first whose centre is in reach; the step passes the
  // waypoint between, and leaves the goal 1140 ahead.
  Approach a = approach(8050, 9250 + 1400);
  BattleState& st = *a.b.st;
  const std::uint32_t k = a.k.index;
  pass(st);
  ASSERT_EQ(st.ents.route[k].size(), 1u);
  const Vec2 goal = st.ents.route[k].back();
  const EntityId friend_ = a.b.put(Team::Blue, "Knight", goal);
  st.ents.stagger_ms[friend_.index] = 500;
  pass(st);
  EXPECT_EQ(st.ents.route[k], std::vector<Vec2>{goal});
}

}  // namespace move_pass_test
}  // namespace kobrant
