// River leaps in the move pass: the take-off at a water waypoint, the landing waypoint, the leap
// ticks out of contact, the landing and a hold that cancels the leap.
#include <gtest/gtest.h>

#include <vector>

#include "combat_support.hpp"
#include "move_support.hpp"

namespace kobrant {
namespace move_leap_test {

constexpr std::int32_t kCol = 12;

Vec2 centre(std::int32_t row) { return Arena::cell_centre(9000, kCol, row); }

// A jumper with no goal on the board walks the route it holds: here one across the river (water
// rows 30 to 33), goal first, from the centre of row 29.
struct Shore {
  combat_test::Board b;
  EntityId u;
};

Shore shore(const std::vector<std::int32_t>& rows, const combat_test::CalibEdit& calib = {}) {
  Shore s{combat_test::board({}, calib), {}};
  s.b.clear_towers();
  s.u = s.b.put(Team::Blue, "MegaKnight", centre(29));
  auto& route = s.b.st->ents.route[s.u.index];
  for (const std::int32_t r : rows) route.push_back(centre(r));
  return s;
}

using move_test::tick;

TEST(MoveLeap, TakesOffAtWaterAndLandsOnTheFirstDryWaypoint) {
  const struct {
    std::vector<std::int32_t> rows;
    std::int32_t landing;
  } cases[] = {
      {{36, 34, 33, 32, 31, 30}, 34},
      {{40, 36, 33, 32, 31, 30}, 36},
      {{33, 32, 31, 30}, 33},  // water up to the goal: the goal
  };
  for (const auto& c : cases) {
    Shore s = shore(c.rows);
    BattleState& st = *s.b.st;
    const std::uint32_t u = s.u.index;
    tick(st);
    ASSERT_TRUE(st.ents.jumping[u]) << c.landing;
    EXPECT_EQ(st.ents.route[u], std::vector<Vec2>{centre(c.landing)}) << c.landing;
    EXPECT_EQ(st.scratch.jumped[u], 0);  // the take-off tick was a walk
    int leaps = 0;
    while (st.ents.jumping[u] && leaps < 40) {
      tick(st);
      ++leaps;
      EXPECT_EQ(st.scratch.jumped[u], 1);
      EXPECT_EQ(st.scratch.walk_step[u], 0);
    }
    ASSERT_FALSE(st.ents.jumping[u]) << c.landing;
    // Landed within two jump steps of the landing point, its route dropped.
    const std::int32_t y = st.ents.pos[u].y / 18;
    EXPECT_LT(centre(c.landing).y / 18 - y, 500) << c.landing;
    EXPECT_TRUE(st.ents.route[u].empty());
    EXPECT_FALSE(st.ents.route_goal[u].has_value());
  }
}

TEST(MoveLeap, ADryNextWaypointIsWalked) {
  Shore s = shore({36, 35, 34, 29});
  tick(*s.b.st);
  EXPECT_FALSE(s.b.st->ents.jumping[s.u.index]);
}

TEST(MoveLeap, AGoalAloneInTheWaterIsNoTakeOff) {
  Shore s = shore({33});
  tick(*s.b.st);
  EXPECT_FALSE(s.b.st->ents.jumping[s.u.index]);
}

TEST(MoveLeap, ALeapWithoutARouteAimsAtItsTargetsReachPoint) {
  // 2550 native from a Knight: its reach point (range 1200 and its own 750) is 600 ahead, so one
  // jump step of 250 ends within two steps of the aim and lands.
  Shore s = shore({});
  BattleState& st = *s.b.st;
  const std::uint32_t u = s.u.index;
  const EntityId foe = s.b.put(Team::Red, "Knight", {centre(29).x, centre(29).y + 2550 * 18});
  st.ents.target[u] = foe;
  st.ents.jumping[u] = true;
  tick(st);
  EXPECT_EQ(st.scratch.path_steps[u], (Vec2{0, 250 * 18}));
  EXPECT_FALSE(st.ents.jumping[u]);
}

TEST(MoveLeap, AHoldCancelsTheLeapAndDropsTheRoute) {
  Shore s = shore({36, 34, 33, 32, 31, 30});
  BattleState& st = *s.b.st;
  const std::uint32_t u = s.u.index;
  tick(st);
  ASSERT_TRUE(st.ents.jumping[u]);
  st.ents.stun_ms[u] = 500;
  tick(st);
  EXPECT_FALSE(st.ents.jumping[u]);
  EXPECT_TRUE(st.ents.route[u].empty());
  EXPECT_EQ(st.scratch.path_steps[u], Vec2{});
}

TEST(MoveLeap, TheWholeTickScopeMarksTheLanding) {
  Shore s = shore({33, 32, 31, 30}, [](Calib& c) { c.jump_landing_scope = JumpLandingScope::Client15535WholeTick; });
  BattleState& st = *s.b.st;
  const std::uint32_t u = s.u.index;
  tick(st);
  while (st.ents.jumping[u]) tick(st);
  EXPECT_EQ(st.ents.landed_at[u], st.tick);  // the landing tick + 1
}

TEST(MoveLeap, AUnitWithoutAJumpBlockDropsTheFlagAndStands) {
  auto b = combat_test::board();
  b.clear_towers();
  const EntityId k = b.put(Team::Blue, "Knight", centre(29));
  b.st->ents.jumping[k.index] = true;
  tick(*b.st);
  EXPECT_FALSE(b.st->ents.jumping[k.index]);
  EXPECT_EQ(b.st->scratch.path_steps[k.index], Vec2{});
}

}  // namespace move_leap_test
}  // namespace kobrant
