// Frame-planned walkers whose way the terrain or a building bars: the walk those would take
// back entirely is planned again at once, round the building when it still stands on the new
// route, so the unit reaches its target instead of standing against the obstacle for good; and
// a charging guard, which its run carries through buildings.
#include <gtest/gtest.h>

#include <vector>

#include "combat_support.hpp"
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

}  // namespace frame_barred_test
}  // namespace kobrant
