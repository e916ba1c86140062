// Frame-planned walkers whose way the terrain or a building bars: the walk those would take
// back entirely is planned again at once, round the building when it still stands on the new
// route, so the unit reaches its target instead of standing against the obstacle for good; a
// charging guard, which its run carries through buildings; and a walker stuck in place, which
// walks through its own side's buildings until it is out.
#include <gtest/gtest.h>

#include <vector>

#include "combat_support.hpp"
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
// never through the foe's; one walking freely is pushed out of either.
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

// A stuck walker stays stuck while it is inside its own building, however far it has come, so
// the push-out cannot set it back; out of it, or walking no more, it is free again.
TEST(FrameBarred, AStuckWalkerStaysStuckInsideItsOwnBuilding) {
  struct Case {
    const char* what;
    bool inside;
    bool walks;
    std::uint32_t ticks_after;
  };
  for (const Case& c : {Case{"inside, walking", true, true, collide::kStallTicks + 1},
                        Case{"out, walking", false, true, 0}, Case{"inside, halted", true, false, 0}}) {
    Board b = field(PathModel::LaneFlow);
    BattleState& st = *b.st;
    const EntityId tesla = b.put(Team::Blue, "Tesla", {100000, 120000});
    const std::int32_t touch = st.ents.radius[tesla.index] + 13500;
    const Vec2 at{100000, 120000 - (c.inside ? touch / 2 : touch + 1000)};
    const EntityId giant = b.put(Team::Blue, "Giant", at);
    st.ents.stall_from[giant.index] = Vec2{at.x, at.y - 3 * st.arena.cell};
    st.ents.stall_ticks[giant.index] = collide::kStallTicks;
    st.scratch.path_steps.assign(st.ents.slot_count(), Vec2{});
    if (c.walks) st.scratch.path_steps[giant.index] = Vec2{0, 300};
    st.build_obstacles();
    st.track_stalls();
    EXPECT_EQ(st.ents.stall_ticks[giant.index], c.ticks_after) << c.what;
  }
}

// Two walkers of one side pressed against each other in a crowd can hold each other for good: a
// stuck walker neither steps round its own side's units nor is parted from them, while a foe is
// still stepped round and parted, and a free walker steps round and is parted from both.
TEST(FrameBarred, AStuckWalkerWalksThroughItsOwnUnitsOnly) {
  struct Case {
    const char* what;
    bool stuck;
    Team blocker_side;
    bool through;
  };
  for (const Case& c : {Case{"stuck, own", true, Team::Blue, true}, Case{"stuck, foe", true, Team::Red, false},
                        Case{"free, own", false, Team::Blue, false}}) {
    Board b = field(PathModel::LaneFlow);
    BattleState& st = *b.st;
    const EntityId k = b.put(Team::Blue, "Knight", {100000, 100000});
    const EntityId goal = b.put(Team::Red, "Knight", {100000, 200000});
    st.ents.target[k.index] = goal;
    // Dead ahead and overlapping it; with no target of its own it stands.
    const Vec2 ahead{100000, 100000 + st.ents.radius[k.index]};
    const EntityId blocker = b.put(c.blocker_side, "Knight", ahead);
    if (c.stuck) st.ents.stall_ticks[k.index] = collide::kStallTicks + 1;
    tick(st);
    EXPECT_EQ(st.scratch.path_steps[k.index].x == 0, c.through) << c.what;
    EXPECT_EQ(st.ents.pos[blocker.index] == ahead, c.through) << c.what;
  }
}

}  // namespace frame_barred_test
}  // namespace kobrant
