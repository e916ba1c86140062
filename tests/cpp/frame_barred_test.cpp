// Frame-planned walkers whose way the terrain or a building bars: the walk those would take
// back entirely is planned again at once, round the building when it still stands on the new
// route, so the unit reaches its target instead of standing against the obstacle for good; a
// charging guard, which its run carries through buildings; and a walker stuck in place, which
// walks through every unit and its own side's buildings until it is out.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "combat_support.hpp"
#include "fixed/geometry.hpp"
#include "move/collide.hpp"
#include "path/pathfinder.hpp"

namespace kobrant {
namespace frame_barred_test {

using combat_test::Board;

Board field(PathModel model) {
  Board b = combat_test::board({}, [&](Calib& c) { c.path_model = model; });
  b.clear_towers();
  return b;
}

// The Path and Move arms of the frame-planned tick, without the rest of the tick.
void tick(BattleState& st) {
  st.build_obstacles();
  st.phase_path();
  st.walk_planned(true);
  st.separate_units();
  ++st.tick;
}

Vec2 mirrored(const Arena& a, Team team, Vec2 p) { return Arena::own_frame(a.width, a.height, team == Team::Red, p); }

// A Knight of either side walking up its own frame at a foe far beyond a Cannon that stands on
// its line, farther than it sees; it starts against the Cannon, where the building's push-out
// sets it back on its line every tick.
TEST(FrameBarred, ATroopAgainstABuildingOnItsLineWalksRoundIt) {
  for (const PathModel model : {PathModel::Post2025Diagonal, PathModel::GridAStar, PathModel::LaneFlow}) {
    for (const Team team : {Team::Blue, Team::Red}) {
      Board b = field(model);
      BattleState& st = *b.st;
      const Arena& a = st.arena;
      const Team foe_team = team == Team::Blue ? Team::Red : Team::Blue;
      const Vec2 cannon_at{100000, 120000};
      const EntityId cannon = b.put(team, "Cannon", mirrored(a, team, cannon_at));
      const EntityId k = b.put(team, "Knight", {});
      const EntityId foe = b.put(foe_team, "Knight", mirrored(a, team, {100000, 250000}));
      const std::int32_t touch = st.ents.radius[cannon.index] + st.ents.radius[k.index];
      const Vec2 start{100000, cannon_at.y - touch};
      st.ents.pos[k.index] = mirrored(a, team, start);
      st.ents.target[k.index] = foe;
      ASSERT_GT(std::int64_t{250000} - start.y, b.db->card(st.ents.card[k.index]).sight_range);
      std::int32_t top = start.y;
      for (int t = 0; t < 120; ++t) {
        tick(st);
        top = std::max(top, mirrored(a, team, st.ents.pos[k.index]).y);
      }
      SCOPED_TRACE(testing::Message() << "model " << static_cast<int>(model) << " team " << static_cast<int>(team));
      EXPECT_GT(top, cannon_at.y + touch) << "past the Cannon";
    }
  }
}

// A Knight pushed onto the bank beside the right bridge keeps a route whose next leg runs
// straight across the water; its walk into the river is taken back.
TEST(FrameBarred, ARouteBarredByTheRiverIsPlannedAgainFromTheBank) {
  for (const PathModel model : {PathModel::GridAStar, PathModel::LaneFlow, PathModel::Post2025Diagonal}) {
    Board b = field(model);
    BattleState& st = *b.st;
    const Arena& a = st.arena;
    const Vec2 bank{238500, a.water_y_min - 500};
    const Vec2 far{238500, 400000};
    const EntityId k = b.put(Team::Blue, "Knight", bank);
    const EntityId foe = b.put(Team::Red, "Knight", far);
    st.ents.target[k.index] = foe;
    st.ents.route[k.index] = {Vec2{238500, a.water_y_max + 9000}, far};
    st.ents.route_goal[k.index] = far;
    st.ents.last_plan_tick[k.index] = st.tick;
    st.build_obstacles();
    st.phase_path();
    SCOPED_TRACE(testing::Message() << "model " << static_cast<int>(model));
    EXPECT_EQ(st.ents.last_plan_tick[k.index], st.tick) << "planned again";
    EXPECT_NE(st.ents.route[k.index].front(), (Vec2{238500, a.water_y_max + 9000}));
    std::int32_t top = bank.y;
    for (int t = 0; t < 200; ++t) {
      tick(st);
      top = std::max(top, st.ents.pos[k.index].y);
    }
    EXPECT_GT(top, a.water_y_max) << "over the river";
  }
}

// A walk the obstacles leave alone, or only in part, keeps its route and its plan.
TEST(FrameBarred, AWalkThatMovesKeepsItsRoute) {
  Board b = field(PathModel::GridAStar);
  BattleState& st = *b.st;
  const Arena& a = st.arena;
  // Diagonally at the bank: the water slide keeps the step along x.
  const Vec2 bank{200000, a.water_y_min - 500};
  const EntityId k = b.put(Team::Blue, "Knight", bank);
  const EntityId foe = b.put(Team::Red, "Knight", {300000, 400000});
  st.ents.target[k.index] = foe;
  const std::vector<Vec2> route{{230000, a.water_y_min + 20000}, {300000, 400000}};
  st.ents.route[k.index] = route;
  st.ents.route_goal[k.index] = Vec2{300000, 400000};
  st.ents.last_plan_tick[k.index] = 3;
  st.build_obstacles();
  st.phase_path();
  EXPECT_EQ(st.ents.last_plan_tick[k.index], 3u);
  EXPECT_EQ(st.ents.route[k.index], route);
}

// A guard is carried by its run until the run's end, through the buildings on its way; a guard
// that has arrived, and any other troop, is pushed out of them.
TEST(FrameBarred, AChargingGuardIsNotPushedOutOfABuilding) {
  struct Case {
    const char* what;
    bool has_run;
    bool arrived;
    bool pushed;
  };
  for (const Case& c : {Case{"charging", true, false, false}, Case{"arrived", true, true, true},
                        Case{"no run", false, false, true}}) {
    Board b = field(PathModel::LaneFlow);
    BattleState& st = *b.st;
    const EntityId cannon = b.put(Team::Blue, "Cannon", {100000, 120000});
    const Vec2 inside{100000, 120000 - st.ents.radius[cannon.index]};
    const EntityId guard = b.put(Team::Blue, "Knight", inside);
    if (c.has_run) {
      GuardRun run;
      run.guard = guard;
      if (c.arrived) run.arrived = st.tick;
      st.warps.guards.push_back(run);
    }
    st.build_obstacles();
    st.separate_units();
    EXPECT_EQ(st.ents.pos[guard.index] != inside, c.pushed) << c.what;
  }
}

// A Giant overlapping a Tesla: a walker stuck in place passes through its own side's building,
// never through the foe's; one walking freely is pushed out of either. So too when a knock slides
// it there: settled out of its own building, it would be thrown out in one tick.
TEST(FrameBarred, AStuckWalkerPassesThroughItsOwnBuildingsOnly) {
  struct Case {
    const char* what;
    bool stuck;
    Team building_side;
    bool pushed;
  };
  for (const Case& c : {Case{"free, own", false, Team::Blue, true}, Case{"stuck, own", true, Team::Blue, false},
                        Case{"stuck, foe's", true, Team::Red, true}}) {
    Board b = field(PathModel::LaneFlow);
    BattleState& st = *b.st;
    const EntityId tesla = b.put(c.building_side, "Tesla", {100000, 120000});
    const Vec2 inside{100000, 120000 - st.ents.radius[tesla.index]};
    const EntityId giant = b.put(Team::Blue, "Giant", inside);
    if (c.stuck) st.ents.stall_ticks[giant.index] = collide::kStallTicks;
    st.build_obstacles();
    st.separate_units();
    EXPECT_EQ(st.ents.pos[giant.index] != inside, c.pushed) << c.what;
    const collide::WalkKept kept =
        collide::walk_kept(st.arena, st.path_rt.obstacles, inside, Vec2{inside.x, inside.y + 600},
                           st.ents.radius[giant.index], false, std::nullopt, collide::stalled(st.ents, giant.index));
    EXPECT_EQ(kept.building.has_value(), c.pushed) << c.what;
    st.ents.pos[giant.index] = inside;
    st.ents.knock_ms[giant.index] = 10 * st.calib.tick_ms;
    st.ents.knock_rem[giant.index] = Vec2{0, -4000};
    st.step_knock_slides();
    EXPECT_EQ(st.ents.pos[giant.index] != Vec2(inside.x, inside.y - 400), c.pushed) << c.what << ", knocked";
  }
}

// A walker plans its way out afresh when it first stalls and every stall span after, and keeps
// its route in between.
TEST(FrameBarred, AStuckWalkerPlansAgainAsItStallsAndEverySpanAfter) {
  constexpr std::uint32_t span = collide::kStallTicks;
  for (const std::uint32_t ticks : {span - 1, span, span + 1, 2 * span}) {
    Board b = field(PathModel::LaneFlow);
    BattleState& st = *b.st;
    const EntityId k = b.put(Team::Blue, "Knight", {200000, 100000});
    const EntityId foe = b.put(Team::Red, "Knight", {200000, 200000});
    st.ents.target[k.index] = foe;
    st.ents.route[k.index] = {Vec2{190000, 150000}, Vec2{200000, 200000}};
    st.ents.route_goal[k.index] = Vec2{200000, 200000};
    st.ents.last_plan_tick[k.index] = 3;
    st.ents.stall_ticks[k.index] = ticks;
    st.tick = 10;
    st.build_obstacles();
    st.phase_path();
    EXPECT_EQ(st.ents.last_plan_tick[k.index], ticks % span == 0 ? 10u : 3u) << ticks << " ticks stalled";
  }
}

// Only `slot` wants to move this tick, a step toward `goal`.
void only_walking(BattleState& st, std::uint32_t slot, Vec2 goal) {
  st.scratch.path_steps.assign(st.ents.slot_count(), Vec2{});
  st.scratch.walk_goals.assign(st.ents.slot_count(), std::nullopt);
  st.scratch.path_steps[slot] = Vec2{0, 300};
  st.scratch.walk_goals[slot] = goal;
}

// A stuck walker stays stuck while it passes through its own building or tower, its own unit or a
// foe neither of the two fights, so the push-out or the separation cannot throw it out; it is free
// once it has made a cell of its way and is clear of them, or is far from where it stalled and out
// of its own buildings, or halts outside them. Let go still deep inside a unit (its own, a foe it
// passed, or a foe that turned on it), it leaves it: the separation parts them at walking pace.
TEST(FrameBarred, AStuckWalkerStaysStuckUntilItIsOut) {
  enum Verdict { Free, Stuck, Leaving };
  struct Case {
    const char* what;
    const char* card;  // what the Giant overlaps, or nothing
    Team side;
    bool fights;          // the foe it overlaps targets it
    std::int32_t come;    // how far it has come on its way since it stalled
    bool walks;
    Verdict verdict;
    bool touching = false;  // the other only touches it, as a contact leaves them, rather than 6,000 apart
  };
  const std::int32_t cell = 9000;
  for (const Case& c : {Case{"own building", "Tesla", Team::Blue, false, cell, true, Stuck},
                        Case{"foe's building", "Cannon", Team::Red, false, cell, true, Free},
                        Case{"own unit", "Knight", Team::Blue, false, cell, true, Stuck},
                        Case{"foe that does not fight it", "Knight", Team::Red, false, cell, true, Stuck},
                        Case{"foe that fights it, deep inside it", "Knight", Team::Red, true, cell, true, Leaving},
                        Case{"foe that fights it, touching it", "Knight", Team::Red, true, cell, true, Free, true},
                        Case{"a flyer above it", "Minions", Team::Blue, false, cell, true, Free},
                        Case{"nothing", nullptr, Team::Blue, false, cell, true, Free},
                        Case{"nothing, no way made", nullptr, Team::Blue, false, cell / 2, true, Stuck},
                        Case{"own unit, far on its way", "Knight", Team::Blue, false, 4 * cell, true, Leaving},
                        Case{"foe that does not fight it, far on its way", "Knight", Team::Red, false, 4 * cell, true,
                             Leaving},
                        Case{"own building, far on its way", "Tesla", Team::Blue, false, 4 * cell, true, Stuck},
                        Case{"own crown tower, far on its way", "tower", Team::Blue, false, 4 * cell, true, Stuck},
                        Case{"own building, halted", "Tesla", Team::Blue, false, cell, false, Stuck},
                        Case{"own crown tower, halted", "tower", Team::Blue, false, cell, false, Stuck},
                        Case{"foe, halted", "Knight", Team::Red, false, cell, false, Leaving},
                        Case{"nothing, halted", nullptr, Team::Blue, false, cell, false, Free}}) {
    const bool tower = c.card != nullptr && std::string_view{c.card} == "tower";
    Board b = tower ? combat_test::board({}, [](Calib& k) { k.path_model = PathModel::LaneFlow; })
                    : field(PathModel::LaneFlow);
    BattleState& st = *b.st;
    // Inside Blue's left princess tower, or in the open.
    const Vec2 at = tower ? Vec2{63000, 111000} : Vec2{100000, 120000};
    const EntityId giant = b.put(Team::Blue, "Giant", at);
    if (c.card != nullptr && !tower) {
      const EntityId other = b.put(c.side, c.card, Vec2{at.x, at.y + 6000});
      if (c.touching)
        st.ents.pos[other.index].y = at.y + st.ents.radius[giant.index] + st.ents.radius[other.index] - 100;
      if (c.fights) st.ents.target[other.index] = giant;
      combat_test::let_in(st.ents, giant.index, other.index);
    }
    st.ents.stall_from[giant.index] = Vec2{at.x, at.y - c.come};
    st.ents.stall_ticks[giant.index] = collide::kStallTicks;
    only_walking(st, giant.index, Vec2{at.x, 240000});
    if (!c.walks) st.scratch.path_steps[giant.index] = Vec2{};
    st.build_obstacles();
    const bool own_building = tower || (c.side == Team::Blue && c.card != nullptr && std::string_view{c.card} == "Tesla");
    ASSERT_EQ(collide::in_own_building(st.ents, st.path_rt.obstacles, giant.index), own_building) << c.what;
    st.track_stalls();
    // A walker kept stalled counts on while it walks; halted, it keeps its count.
    const std::uint32_t kept = c.walks ? collide::kStallTicks + 1 : collide::kStallTicks;
    EXPECT_EQ(st.ents.stall_ticks[giant.index], c.verdict == Stuck ? kept : 0u) << c.what;
    EXPECT_EQ(st.ents.stall_leaving[giant.index], c.verdict == Leaving) << c.what;
  }
}

// A walker leaving what it passed through moves, and moves what it overlaps, no further in a tick
// than the quicker of the two walks: walkers let go together, a stalled walker stopped inside a
// friend, or one a foe it passed turns on, are parted over ticks, not thrown apart. A free pair is parted at once, and a stalled
// walker still on its way out is not parted at all.
TEST(FrameBarred, AWalkerLeavingWhatItPassedThroughPartsAtWalkingPace) {
  enum Kind { FreePair, Passing, LeavingFar, LeavingHalted, TurnedOn };
  for (const PushModel push : {PushModel::MassWeighted, PushModel::SpeedWeighted, PushModel::EqualSplit}) {
    for (const Kind kind : {FreePair, Passing, LeavingFar, LeavingHalted, TurnedOn}) {
      SCOPED_TRACE(testing::Message() << "push model " << static_cast<int>(push) << ", case " << kind);
      Board b = combat_test::board({}, [&](Calib& k) {
        k.path_model = PathModel::LaneFlow;
        k.push_model = push;
      });
      b.clear_towers();
      BattleState& st = *b.st;
      const Vec2 at{100000, 120000};
      const EntityId giant = b.put(Team::Blue, "Giant", at);
      // TurnedOn: a foe's Golem it passed while neither fought the other turns on it.
      const EntityId golem = b.put(kind == TurnedOn ? Team::Red : Team::Blue, "Golem", Vec2{at.x + 1000, at.y + 500});
      if (kind == TurnedOn) st.ents.target[golem.index] = giant;
      const Vec2 golem_at = st.ents.pos[golem.index];
      if (kind != FreePair) {
        combat_test::let_in(st.ents, giant.index, golem.index);
        st.ents.stall_ticks[giant.index] = collide::kStallTicks;
        st.ents.stall_from[giant.index] = Vec2{at.x, at.y - (kind == Passing ? 9000 : 40000)};
      }
      only_walking(st, giant.index, Vec2{at.x, 240000});
      if (kind == LeavingHalted) st.scratch.path_steps[giant.index] = Vec2{};
      st.build_obstacles();
      st.track_stalls();
      const Vec2 giant_from = st.ents.pos[giant.index];
      st.scratch.path_steps[giant.index] = Vec2{};  // only the separation moves them
      st.separate_units();
      const std::int64_t pace = std::max(st.ents.speed[giant.index], st.ents.speed[golem.index]);
      const std::int64_t giant_moved = isqrt(dist2(giant_from, st.ents.pos[giant.index]));
      const std::int64_t golem_moved = isqrt(dist2(golem_at, st.ents.pos[golem.index]));
      const std::int64_t reach = std::int64_t{st.ents.radius[giant.index]} + st.ents.radius[golem.index];
      const std::int64_t apart = isqrt(dist2(st.ents.pos[giant.index], st.ents.pos[golem.index]));
      switch (kind) {
        case FreePair:
          EXPECT_GE(apart, reach - 2);
          break;
        case Passing:
          EXPECT_EQ(giant_moved + golem_moved, 0);
          break;
        case LeavingFar:
        case LeavingHalted:
        case TurnedOn:
          EXPECT_GT(giant_moved + golem_moved, 0);
          EXPECT_LE(giant_moved + golem_moved, pace + 2);
          EXPECT_LT(apart, reach);
          break;
      }
    }
  }
}

// Two walkers let go on one point part at walking pace, tick after tick, until neither is deeper
// inside the other than a contact; then the one leaving leaves no more.
TEST(FrameBarred, AWalkerLeavesWhatItPassedThroughUntilItIsClear) {
  Board b = field(PathModel::LaneFlow);
  BattleState& st = *b.st;
  const EntityId giant = b.put(Team::Blue, "Giant", {100000, 120000});
  const EntityId other = b.put(Team::Blue, "Giant", {100300, 120000});
  st.ents.stall_leaving[giant.index] = true;
  combat_test::let_in(st.ents, giant.index, other.index);
  const std::int64_t pace = collide::pace(st.ents, giant.index, other.index);
  st.build_obstacles();
  int ticks = 0;
  for (; ticks < 100 && st.ents.stall_leaving[giant.index]; ++ticks) {
    const Vec2 a = st.ents.pos[giant.index], c = st.ents.pos[other.index];
    st.scratch.path_steps.assign(st.ents.slot_count(), Vec2{});
    st.scratch.walk_goals.assign(st.ents.slot_count(), std::nullopt);
    st.track_stalls();
    st.separate_units();
    EXPECT_LE(isqrt(dist2(a, st.ents.pos[giant.index])), pace) << ticks;
    EXPECT_LE(isqrt(dist2(c, st.ents.pos[other.index])), pace) << ticks;
  }
  EXPECT_FALSE(st.ents.stall_leaving[giant.index]);
  EXPECT_GT(ticks, 10);
  const std::int64_t reach = std::int64_t{st.ents.radius[giant.index]} + st.ents.radius[other.index];
  EXPECT_GE(isqrt(dist2(st.ents.pos[giant.index], st.ents.pos[other.index])), reach - pace);
}

// The way a walker makes is measured by what is left of its walk to its goal. It stalls when it
// makes none for the stall span: standing, rocking, lapping a loop however wide, or shuttling;
// one that makes its way does not: slowly, round a building, sideways to its half's bridge under
// lane flow, knocked back between its steps, or after a goal that walks away.
TEST(FrameBarred, AWalkerThatMakesNoWayStalls) {
  using Path = Vec2 (*)(std::int32_t t);
  struct Case {
    const char* what;
    Path where;  // its point at tick t
    Path goal;   // where its goal stands at tick t
    bool stalls;
  };
  // Before Blue's left princess tower; a goal beyond the river, up the left lane.
  const Path still = +[](std::int32_t) { return Vec2{90000, 420000}; };
  for (const Case& c : {
           Case{"standing", +[](std::int32_t) { return Vec2{90000, 180000}; }, still, true},
           Case{"rocking by more than a cell",
                +[](std::int32_t t) { return Vec2{90000, 180000 + (t % 10 < 5 ? 12000 : 0)}; }, still, true},
           Case{"lapping a loop three cells wide",
                +[](std::int32_t t) {
                  // Eight points a lap of radius 13,500, five ticks each.
                  static constexpr std::int32_t kCos[8] = {1000, 707, 0, -707, -1000, -707, 0, 707};
                  const std::int32_t k = t / 5 % 8;
                  return Vec2{90000 + 13500 * kCos[k] / 1000, 180000 + 13500 * kCos[(k + 2) % 8] / 1000};
                },
                still, true},
           Case{"shuttling between two points 10,700 apart",
                +[](std::int32_t t) { return t % 20 < 10 ? Vec2{90000, 180000} : Vec2{98850, 185980}; }, still, true},
           Case{"walking slowly", +[](std::int32_t t) { return Vec2{90000, 180000 + 200 * t}; }, still, false},
           Case{"round a building in its way",
                +[](std::int32_t t) {
                  // Sideways 30,000 at 500 a tick, then on.
                  return t <= 60 ? Vec2{90000 + 500 * t, 180000} : Vec2{120000, 180000 + 500 * (t - 60)};
                },
                still, false},
           Case{"sideways to its half's bridge, the far one",
                +[](std::int32_t t) {
                  return t <= 174 ? Vec2{150000 - 500 * t, 200000} : Vec2{63000, 200000 + 500 * (t - 174)};
                },
                +[](std::int32_t) { return Vec2{300000, 460000}; }, false},
           Case{"knocked back a tile every 50 ticks",
                +[](std::int32_t t) { return Vec2{90000, 180000 + 600 * t - 18000 * (t / 50)}; }, still, false},
           Case{"after a goal that walks away as fast", +[](std::int32_t t) { return Vec2{90000, 100000 + 600 * t}; },
                +[](std::int32_t t) { return Vec2{90000, 140000 + 600 * t}; }, false},
           // Lane flow's way goes over the other bridge on the other side of the centre line, where a
           // Giant's goal is the other princess tower too.
           Case{"rocking across the centre line",
                +[](std::int32_t t) { return Vec2{t % 20 < 10 ? 161800 : 162200, 119400}; },
                +[](std::int32_t t) { return Vec2{t % 20 < 10 ? 63000 : 261000, 459000}; }, true},
           Case{"walking across the centre line on its way",
                +[](std::int32_t t) { return Vec2{150000 + 300 * t, 200000 + 100 * t}; }, still, false},
           // On the far bank the way goes straight on, on the bridge over its far edge.
           Case{"rocking across a bridge's far edge",
                +[](std::int32_t t) { return Vec2{75000, t % 2 == 0 ? 305999 : 306001}; },
                +[](std::int32_t) { return Vec2{120000, 330000}; }, true},
           Case{"walking off a bridge on its way", +[](std::int32_t t) { return Vec2{63000, 290000 + 300 * t}; },
                +[](std::int32_t) { return Vec2{63000, 459000}; }, false}}) {
    Board b = field(PathModel::LaneFlow);
    BattleState& st = *b.st;
    const EntityId giant = b.put(Team::Blue, "Giant", c.where(0));
    bool stalled = false;
    for (std::int32_t t = 1; t <= 3 * static_cast<std::int32_t>(collide::kStallTicks); ++t) {
      st.ents.pos[giant.index] = c.where(t);
      only_walking(st, giant.index, c.goal(t));
      st.track_stalls();
      stalled = stalled || collide::stalled(st.ents, giant.index);
    }
    EXPECT_EQ(stalled, c.stalls) << c.what;
  }
}

// A stalled walker's way out is measured over one way too: a step over the centre line or off a
// bridge lets it go no sooner than any step, and one that came far on its way over either is out.
TEST(FrameBarred, AStalledWalkerSteppingOverAChangeOfWayIsNotLetGo) {
  struct Case {
    const char* what;
    PathModel model;
    Vec2 from, at, goal;
    bool free;
  };
  const Vec2 tower{63000, 459000};
  for (const Case& c : {Case{"a step over the centre line", PathModel::LaneFlow, {162200, 119400}, {161800, 119400},
                             tower, false},
                        Case{"a step off a bridge", PathModel::Post2025Diagonal, {75000, 305999}, {75000, 306001},
                             {120000, 330000}, false},
                        Case{"far on its way over the centre line", PathModel::LaneFlow, {150000, 200000},
                             {190000, 215000}, {300000, 459000}, true},
                        Case{"far on its way off a bridge", PathModel::Post2025Diagonal, {63000, 290000},
                             {63000, 330000}, tower, true}}) {
    Board b = field(c.model);
    BattleState& st = *b.st;
    const EntityId giant = b.put(Team::Blue, "Giant", c.at);
    st.ents.stall_from[giant.index] = c.from;
    st.ents.stall_ticks[giant.index] = collide::kStallTicks;
    only_walking(st, giant.index, c.goal);
    st.build_obstacles();
    st.track_stalls();
    EXPECT_EQ(st.ents.stall_ticks[giant.index], c.free ? 0u : collide::kStallTicks + 1) << c.what;
  }
}

// What is left of a walk: straight on one side of the river or in the air; over a bridge, to its
// far end and on, across it: the nearer bridge's way, or under lane flow the bridge of the
// walker's half, the one that model walks to.
TEST(FrameBarred, TheWayLeftGoesOverABridge) {
  const Board b = field(PathModel::LaneFlow);
  const Arena& a = b.st->arena;
  struct Case {
    const char* what;
    PathModel model;
    bool flying;
    Vec2 from, to;
    std::int64_t left;
  };
  const std::int64_t far_left =
      isqrt(dist2({150000, 200000}, {63000, 306000})) + isqrt(dist2({63000, 306000}, {63000, 459000}));
  const std::int64_t far_right =
      isqrt(dist2({170000, 200000}, {261000, 306000})) + isqrt(dist2({261000, 306000}, {63000, 459000}));
  for (const Case& c : {
           Case{"one side", PathModel::GridAStar, false, {100000, 100000}, {130000, 140000}, 50000},
           Case{"flying over", PathModel::GridAStar, true, {63000, 200000}, {63000, 459000}, 259000},
           Case{"over the nearer bridge", PathModel::GridAStar, false, {150000, 200000}, {63000, 459000}, far_left},
           Case{"on the bridge", PathModel::Post2025Diagonal, false, {63000, 288000}, {63000, 459000}, 18000 + 153000},
           Case{"down the river", PathModel::Post2025Diagonal, false, {63000, 459000}, {63000, 117000}, 342000},
           Case{"to a goal on the bridge", PathModel::LaneFlow, false, {63000, 200000}, {63000, 288000}, 88000},
           Case{"lane flow, its half's bridge", PathModel::LaneFlow, false, {170000, 200000}, {63000, 459000},
                far_right},
           Case{"another arm, the nearer way", PathModel::Post2025Diagonal, false, {170000, 200000}, {63000, 459000},
                std::min(far_right, isqrt(dist2({170000, 200000}, {63000, 306000})) + 153000)}}) {
    EXPECT_EQ(collide::way_left(a, c.model, c.flying, c.from, c.to), c.left) << c.what;
  }
}

// A walker waiting behind friends that hit its target is on its way: it does not stall, however
// long it waits, whether it touches the one that hits or a friend that waits too. Behind a friend
// that fights something else it stalls.
TEST(FrameBarred, AWalkerQueuedBehindFriendsAtItsTargetDoesNotStall) {
  struct Case {
    const char* what;
    int queue;         // friends between it and the target, the first one hitting
    bool same_target;  // whether they aim at its target
    bool stalls;
  };
  for (const Case& c : {Case{"behind one hitting its target", 1, true, false},
                        Case{"behind one waiting behind one hitting", 2, true, false},
                        Case{"behind one fighting something else", 1, false, true}}) {
    Board b = field(PathModel::LaneFlow);
    BattleState& st = *b.st;
    const EntityId tower = b.put(Team::Red, "Cannon", {100000, 200000});
    const EntityId other = b.put(Team::Red, "Knight", {160000, 200000});
    const EntityId walker = b.put(Team::Blue, "Knight", {100000, 200000 - 18000 * (c.queue + 1) - 18000});
    st.ents.target[walker.index] = tower;
    std::vector<EntityId> line;
    for (int k = 0; k < c.queue; ++k) {
      line.push_back(b.put(Team::Blue, "Knight", {100000, 200000 - 18000 * (k + 1) - 18000}));
      st.ents.target[line.back().index] = c.same_target ? tower : other;
    }
    bool stalled = false;
    for (std::uint32_t t = 0; t < 2 * collide::kStallTicks; ++t) {
      only_walking(st, walker.index, st.ents.pos[tower.index]);
      // The friends behind the first walk into it too; the first one hits and walks no more.
      for (std::size_t k = 1; k < line.size(); ++k) {
        st.scratch.path_steps[line[k].index] = Vec2{0, 300};
        st.scratch.walk_goals[line[k].index] = st.ents.pos[tower.index];
      }
      st.track_stalls();
      stalled = stalled || collide::stalled(st.ents, walker.index);
    }
    EXPECT_EQ(stalled, c.stalls) << c.what;
  }
}

// A stalled ground walker keeps to the water slide like any other: walking at the river off the
// bridge, it slides along the bank, and no friend it walks through carries it into the water.
TEST(FrameBarred, AStalledWalkerStaysOutOfTheWater) {
  for (const bool stalled : {false, true}) {
    Board b = field(PathModel::LaneFlow);
    BattleState& st = *b.st;
    const Vec2 bank{120000, 269000};
    const EntityId giant = b.put(Team::Blue, "Giant", bank);
    const EntityId friend_ = b.put(Team::Blue, "Knight", {120000, 262000});
    if (stalled) st.ents.stall_ticks[giant.index] = collide::kStallTicks;
    st.scratch.path_steps.assign(st.ents.slot_count(), Vec2{});
    st.scratch.path_steps[giant.index] = Vec2{400, 700};
    st.scratch.path_steps[friend_.index] = Vec2{0, 700};
    st.build_obstacles();
    st.walk_planned(true);
    st.separate_units();
    for (const EntityId u : {giant, friend_}) {
      const Vec2 p = st.ents.pos[u.index];
      EXPECT_EQ(st.arena.bits_at(p) & st.arena.bit_water, 0)
          << (stalled ? "stalled" : "free") << " at " << p.x << ", " << p.y;
    }
    EXPECT_GT(st.ents.pos[giant.index].x, bank.x) << (stalled ? "stalled" : "free");
  }
}

// Units that hold a walker for good: a stuck walker neither steps round nor is parted from its own
// side's units or a foe neither of the two fights, while a foe that fights it stays solid and a
// free walker steps round and is parted from all of them.
TEST(FrameBarred, AStuckWalkerWalksThroughTheUnitsItPressesInto) {
  struct Case {
    const char* what;
    bool stuck;
    Team blocker_side;
    bool fights;
    bool through;
  };
  for (const Case& c : {Case{"stuck, own", true, Team::Blue, false, true},
                        Case{"stuck, foe", true, Team::Red, false, true},
                        Case{"stuck, foe that fights it", true, Team::Red, true, false},
                        Case{"free, own", false, Team::Blue, false, false},
                        Case{"free, foe", false, Team::Red, false, false}}) {
    Board b = field(PathModel::LaneFlow);
    BattleState& st = *b.st;
    const EntityId k = b.put(Team::Blue, "Knight", {100000, 100000});
    const EntityId goal = b.put(Team::Red, "Knight", {100000, 200000});
    st.ents.target[k.index] = goal;
    // Dead ahead and overlapping it; it stands: with no target of its own, or at its target's
    // side, swinging.
    const Vec2 ahead{100000, 100000 + st.ents.radius[k.index]};
    const EntityId blocker = b.put(c.blocker_side, "Knight", ahead);
    if (c.fights) {
      st.ents.target[blocker.index] = k;
      st.ents.speed[blocker.index] = 0;
    }
    if (c.stuck) st.ents.stall_ticks[k.index] = collide::kStallTicks + 1;
    tick(st);
    EXPECT_EQ(st.scratch.path_steps[k.index].x == 0, c.through) << c.what;
    EXPECT_EQ(st.ents.pos[blocker.index] == ahead, c.through) << c.what;
  }
}

// A Giant walks up the left bridge at a far target into a Knight too heavy to push that stands on
// its line, its own backing it or a foe's that does not fight it; the sides it could step round
// to are over the water. It stalls, stays stalled at least until it is past the Knight's centre,
// walking through its body, and goes on beyond it.
TEST(FrameBarred, AStalledWalkerGetsPastTheUnitThatHoldsIt) {
  for (const PathModel model : {PathModel::LaneFlow, PathModel::GridAStar, PathModel::Post2025Diagonal}) {
    for (const Team knight_side : {Team::Blue, Team::Red}) {
      SCOPED_TRACE(testing::Message() << "model " << static_cast<int>(model) << " knight of team "
                                      << static_cast<int>(knight_side));
      Board b = field(model);
      BattleState& st = *b.st;
      const EntityId giant = b.put(Team::Blue, "Giant", {63000, 240000});
      const EntityId goal = b.put(Team::Red, "Knight", {63000, 420000});
      const Vec2 knight_at{63000, 285000};
      const EntityId knight = b.put(knight_side, "Knight", knight_at);
      st.ents.target[giant.index] = goal;
      st.ents.mass[knight.index] = 1000000;
      // Neither Knight walks or swings: only the Giant moves of its own.
      st.ents.speed[knight.index] = 0;
      st.ents.speed[goal.index] = 0;
      const std::int64_t clear = std::int64_t{st.ents.radius[giant.index]} + st.ents.radius[knight.index];
      bool stalled = false, released_short = false;
      for (int t = 0; t < 400 && st.ents.pos[giant.index].y < knight_at.y + clear; ++t) {
        st.build_obstacles();
        st.phase_path();
        st.track_stalls();
        st.walk_planned(true);
        st.separate_units();
        ++st.tick;
        const bool now = collide::stalled(st.ents, giant.index);
        if (stalled && !now && st.ents.pos[giant.index].y <= knight_at.y) released_short = true;
        stalled = stalled || now;
      }
      EXPECT_TRUE(stalled);
      EXPECT_FALSE(released_short);
      EXPECT_GE(st.ents.pos[giant.index].y, knight_at.y + clear);
      EXPECT_EQ(st.ents.pos[knight.index], knight_at);
    }
  }
}

}  // namespace frame_barred_test
}  // namespace kobrant
