// Death slides in the move pass: the slide toward the member's end point or out along its ray, its
// end, what takes precedence over it, and the route a member plans at birth.
#include <gtest/gtest.h>

#include "combat_support.hpp"
#include "move_support.hpp"
#include "move/primitives.hpp"

namespace kobrant {
namespace move_slide_test {

// The death point: a cell centre, a multiple of 18.
const Vec2 kDeath{166500, 184500};

struct Member {
  combat_test::Board b;
  EntityId u;
};

// A Knight born on the death point, sliding toward an end `ahead` millitiles up the board until
// tick `until`; the towers gone unless kept, so it has no goal.
Member member(std::int32_t ahead, std::uint32_t until, bool towers = false, const combat_test::CalibEdit& calib = {}) {
  Member m{combat_test::board({}, calib), {}};
  if (!towers) m.b.clear_towers();
  m.u = m.b.put(Team::Blue, "Knight", kDeath);
  Entities& e = m.b.st->ents;
  e.death_slide_centre[m.u.index] = kDeath;
  e.death_slide_radius[m.u.index] = 1000 * 18;
  e.death_slide_end[m.u.index] = Vec2{kDeath.x, kDeath.y + ahead * 18};
  e.death_slide_until[m.u.index] = until;
  return m;
}

using move_test::tick;

TEST(MoveSlide, SlidesToItsEndPointThenWalks) {
  // A last tick of 0 is no limit: the slide runs until it reaches its end.
  for (const std::uint32_t until : {10u, 0u}) {
    Member m = member(600, until);
    BattleState& st = *m.b.st;
    const std::uint32_t u = m.u.index;
    const std::int32_t steps[] = {250, 250, 100};
    for (const std::int32_t want : steps) {
      ASSERT_GE(st.ents.death_slide_radius[u], 1) << until;
      tick(st);
      EXPECT_EQ(st.scratch.path_steps[u], (Vec2{0, want * 18})) << until;
      EXPECT_EQ(st.scratch.walk_step[u], 0) << until;
    }
    // Ended where it reached the end: every slide column is cleared after the sweep.
    EXPECT_EQ(st.ents.death_slide_radius[u], 0) << until;
    EXPECT_EQ(st.ents.death_slide_centre[u], Vec2{}) << until;
    EXPECT_EQ(st.ents.death_slide_until[u], 0u) << until;
    EXPECT_EQ(st.ents.death_slide_end[u], Vec2{}) << until;
  }
}

// A friend standing deep in a sliding member pushes it aside by at most 150 a tick.
TEST(MoveSlide, TheContactPushOfASlideIsAtMost150) {
  Member m = member(2000, 10);
  BattleState& st = *m.b.st;
  const std::uint32_t u = m.u.index;
  m.b.put(Team::Blue, "Knight", {kDeath.x + 50 * 18, kDeath.y});
  tick(st);
  const Vec2 step = st.scratch.path_steps[u];
  EXPECT_EQ(step.x, -150 * 18) << step.y;
}

TEST(MoveSlide, ItsLastTickEndsItShortOfTheEnd) {
  // The tick that reaches its last tick still slides, then ends the slide.
  Member m = member(2000, 1);
  BattleState& st = *m.b.st;
  tick(st);
  EXPECT_EQ(st.ents.death_slide_radius[m.u.index], 1000 * 18);
  tick(st);
  EXPECT_EQ(st.ents.death_slide_radius[m.u.index], 0);
  EXPECT_EQ(st.ents.pos[m.u.index], (Vec2{kDeath.x, kDeath.y + 500 * 18}));
}

TEST(MoveSlide, ALadderOrAKnockComesFirstAndTheSlideWaits) {
  {
    Member m = member(600, 10);
    BattleState& st = *m.b.st;
    ASSERT_TRUE(st.arm_ladder(m.u.index, {9250, 9000}, 100, Team::Red, false));
    tick(st);
    EXPECT_EQ(st.scratch.pushed[m.u.index], 1);
    EXPECT_EQ(st.ents.death_slide_radius[m.u.index], 1000 * 18);
  }
  {
    Member m = member(600, 10);
    BattleState& st = *m.b.st;
    st.ents.knock_ms[m.u.index] = 100;
    tick(st);
    EXPECT_EQ(st.scratch.path_steps[m.u.index], Vec2{});
    EXPECT_EQ(st.ents.death_slide_radius[m.u.index], 1000 * 18);
  }
}

TEST(MoveSlide, TheRayArmSlidesOutFromTheCentreToTheRadius) {
  Member m = member(0, 10, false, [](Calib& c) { c.death_slide_aim = DeathSlideAim::CurrentRay; });
  BattleState& st = *m.b.st;
  const std::uint32_t u = m.u.index;
  st.ents.death_slide_radius[u] = 300 * 18;
  st.ents.death_slide_centre[u] = Vec2{kDeath.x, kDeath.y - 100 * 18};
  tick(st);
  EXPECT_EQ(st.scratch.path_steps[u], (Vec2{0, 200 * 18}));
  EXPECT_EQ(st.ents.death_slide_radius[u], 0);
}

TEST(MoveSlide, AMemberPlansAtBirthFromTheDeathPoint) {
  Member m = member(600, 10, true);
  BattleState& st = *m.b.st;
  const std::uint32_t u = m.u.index;
  tick(st);
  const auto& route = st.ents.route[u];
  ASSERT_FALSE(route.empty());
  ASSERT_TRUE(st.ents.route_goal[u].has_value());
  EXPECT_EQ(route.front(), Arena::cell_centre(9000, st.ents.route_goal[u]->x, st.ents.route_goal[u]->y));
  const Vec2 next{route.back().x / 18, route.back().y / 18};
  EXPECT_EQ(st.ents.seg_dir[u], move16402::heading_to({kDeath.x / 18, kDeath.y / 18}, next));
  // The slide itself still moved it toward its end point.
  EXPECT_EQ(st.scratch.path_steps[u], (Vec2{0, 250 * 18}));
}

TEST(MoveSlide, ABirthPlanStartsOnTheDeathPointAndNotInsideItsTargetsReach) {
  {
    // Pushed off its death point before its first turn, it still plans from the death point.
    Member m = member(600, 10, true);
    BattleState& st = *m.b.st;
    const std::uint32_t u = m.u.index;
    st.ents.pos[u].y += 18 * 1000;
    tick(st);
    ASSERT_FALSE(st.ents.route[u].empty());
    const Vec2 next{st.ents.route[u].back().x / 18, st.ents.route[u].back().y / 18};
    EXPECT_EQ(st.ents.seg_dir[u], move16402::heading_to({kDeath.x / 18, kDeath.y / 18}, next));
  }
  {
    // Born in reach of its target, it plans nothing.
    Member m = member(600, 10, true);
    BattleState& st = *m.b.st;
    const std::uint32_t u = m.u.index;
    const EntityId foe = m.b.put(Team::Red, "Knight", {kDeath.x + 18 * 1500, kDeath.y});
    st.ents.target[u] = foe;
    st.ents.acquirable_from[foe.index] = 0;
    st.ents.target_locked[u] = true;
    st.ents.attack_phase[u] = AttackPhase::Windup;
    const std::uint32_t stamp = st.ents.last_plan_tick[u];
    tick(st);
    EXPECT_TRUE(st.ents.route[u].empty());
    EXPECT_EQ(st.ents.last_plan_tick[u], stamp) << "no plan stamped";
  }
}

}  // namespace move_slide_test
}  // namespace kobrant
