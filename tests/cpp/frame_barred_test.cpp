// Frame-planned walkers whose way the terrain or a building bars: the walk those would take
// back entirely is planned again at once, round the building when it still stands on the new
// route, so the unit reaches its target instead of standing against the obstacle for good; a
// charging guard, which its run carries through buildings; and a walker stuck in place, which
// walks through every unit and its own side's buildings until it is out.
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

// A stuck walker stays stuck while it passes through its own building or any unit of its layer,
// however far it has come, so the push-out or the separation cannot set it back; clear of them, or
// walking no more, it is free again.
TEST(FrameBarred, AStuckWalkerStaysStuckUntilClearOfWhatItPasses) {
  struct Case {
    const char* what;
    const char* card;  // what the Giant overlaps, or nothing
    Team side;
    bool walks;
    std::uint32_t ticks_after;
  };
  constexpr std::uint32_t held = collide::kStallTicks + 1;
  for (const Case& c : {Case{"own building, walking", "Tesla", Team::Blue, true, held},
                        Case{"foe's building, walking", "Cannon", Team::Red, true, 0},
                        Case{"own unit, walking", "Knight", Team::Blue, true, held},
                        Case{"foe, walking", "Knight", Team::Red, true, held},
                        Case{"a flyer above it, walking", "Minions", Team::Blue, true, 0},
                        Case{"nothing, walking", nullptr, Team::Blue, true, 0},
                        Case{"own building, halted", "Tesla", Team::Blue, false, 0},
                        Case{"foe, halted", "Knight", Team::Red, false, 0}}) {
    Board b = field(PathModel::LaneFlow);
    BattleState& st = *b.st;
    const Vec2 at{100000, 120000};
    if (c.card != nullptr) b.put(c.side, c.card, Vec2{at.x, at.y + 6000});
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

// A walker that wants to move stalls when it stays within a cell of one point for the stall span,
// rocked back and forth as much as it likes; one that makes its way, however slowly, or is pushed
// farther than that, does not.
TEST(FrameBarred, AWalkerRockingInPlaceStalls) {
  struct Case {
    const char* what;
    std::int32_t swing;  // peak to peak, along y, one way in 5 ticks and back in 5
    std::int32_t pace;   // subtiles a tick it makes its way along x
    bool stalls;
  };
  for (const Case& c : {Case{"standing", 0, 0, true}, Case{"rocking by half a cell", 4500, 0, true},
                        Case{"rocking by most of a cell", 8500, 0, true},
                        Case{"rocking by more than a cell", 10000, 0, false},
                        Case{"walking slowly", 0, 300, false}, Case{"rocking as it walks", 6000, 400, false}}) {
    Board b = field(PathModel::LaneFlow);
    BattleState& st = *b.st;
    const Vec2 at{100000, 120000};
    const EntityId giant = b.put(Team::Blue, "Giant", at);
    bool stalled = false;
    for (std::int32_t t = 1; t <= 2 * static_cast<std::int32_t>(collide::kStallTicks); ++t) {
      const std::int32_t phase = t % 10, up = phase <= 5 ? phase : 10 - phase;
      st.ents.pos[giant.index] = Vec2{at.x + c.pace * t, at.y + c.swing * up / 5};
      st.scratch.path_steps.assign(st.ents.slot_count(), Vec2{});
      st.scratch.path_steps[giant.index] = Vec2{0, 300};
      st.track_stalls();
      stalled = stalled || collide::stalled(st.ents, giant.index);
    }
    EXPECT_EQ(stalled, c.stalls) << c.what;
  }
}

// Units that hold a walker for good whatever their side: a stuck walker neither steps round them
// nor is parted from them, while a free walker steps round and is parted from both.
TEST(FrameBarred, AStuckWalkerWalksThroughTheUnitsItPressesInto) {
  struct Case {
    const char* what;
    bool stuck;
    Team blocker_side;
    bool through;
  };
  for (const Case& c : {Case{"stuck, own", true, Team::Blue, true}, Case{"stuck, foe", true, Team::Red, true},
                        Case{"free, own", false, Team::Blue, false}, Case{"free, foe", false, Team::Red, false}}) {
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

// A Giant walks up the left bridge at a far target into a Knight too heavy to push that stands on
// its line, its own backing it or a foe's holding it; the sides it could step round to are over
// the water. It stalls, stays stalled from then on until it is clear of the Knight, whose body it
// walks through, and goes on beyond it.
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
      bool stalled = false, released_inside = false;
      for (int t = 0; t < 400 && st.ents.pos[giant.index].y < knight_at.y + clear; ++t) {
        st.build_obstacles();
        st.phase_path();
        st.track_stalls();
        st.walk_planned(true);
        st.separate_units();
        ++st.tick;
        const bool now = collide::stalled(st.ents, giant.index);
        if (stalled && !now && dist2(st.ents.pos[giant.index], st.ents.pos[knight.index]) < clear * clear)
          released_inside = true;
        stalled = stalled || now;
      }
      EXPECT_TRUE(stalled);
      EXPECT_FALSE(released_inside);
      EXPECT_GE(st.ents.pos[giant.index].y, knight_at.y + clear);
      EXPECT_EQ(st.ents.pos[knight.index], knight_at);
    }
  }
}

}  // namespace frame_barred_test
}  // namespace kobrant
