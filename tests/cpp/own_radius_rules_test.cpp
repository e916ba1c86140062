// The own radius in a reach, by its one rule (walking_own_radius) and the readings built on it:
// the reach tests of a unit holding a route goal (the Target phase's wait rules, the sequential
// strike pass, the move pass's replan gate), the attack's own reach (attack_own_radius, which the
// frame gate shares) and the walk's goal reach (counted_own_radius), under every
// targeting.VARIABLE_DAMAGE_WALK_REACH value and both attack cycles.
#include <gtest/gtest.h>

#include "combat_support.hpp"
#include "target/targeting.hpp"

namespace kobrant {
namespace own_radius_rules_test {

using combat_test::board;

constexpr std::int32_t kRadius = 9000;

struct Rows {
  CardDef plain, combo, ground_variable, flying_variable;
};

Rows rows_of(const CardDb& db, std::uint16_t knight) {
  Rows r{db.card(knight), db.card(knight), db.card(knight), db.card(knight)};
  r.plain.combo.reset();
  r.plain.variable_damage.reset();
  r.plain.flying_height = 0;
  r.combo = r.plain;
  r.combo.combo = ComboDef{};
  r.ground_variable = r.plain;
  r.ground_variable.variable_damage = VariableDamageDef{};
  r.flying_variable = r.ground_variable;
  r.flying_variable.flying_height = 1000;
  return r;
}

// The own radius a walker counts, per row, under one walk-reach value.
struct Expect {
  VariableDamageWalkReach reach;
  std::int32_t plain, combo, ground_variable, flying_variable;
};
constexpr Expect kExpect[] = {
    {VariableDamageWalkReach::RangePlusBothRadii, kRadius, kRadius, kRadius, kRadius},
    {VariableDamageWalkReach::Client16402NoOwnRadiusWalking, kRadius, kRadius, kRadius, 0},
    {VariableDamageWalkReach::Client15535NoOwnRadiusWalkingEveryRow, kRadius, 0, 0, 0},
};

TEST(OwnRadius, WalkingRowsByTheWalkReach) {
  auto b = board();
  const Rows r = rows_of(*b.db, b.row("Knight"));
  for (const AttackCycle cycle : {AttackCycle::ProgressCredit, AttackCycle::WindupLoadTime}) {
    for (const Expect& x : kExpect) {
      Calib c = b.st->calib;
      c.attack_cycle = cycle;
      c.variable_damage_walk_reach = x.reach;
      const auto at = [&](const CardDef& d) { return walking_own_radius(c, d, true, kRadius); };
      EXPECT_EQ(at(r.plain), x.plain);
      EXPECT_EQ(at(r.combo), x.combo);
      EXPECT_EQ(at(r.ground_variable), x.ground_variable);
      EXPECT_EQ(at(r.flying_variable), x.flying_variable);
      // Not walking (no route goal): the whole radius, whatever the row.
      for (const CardDef* d : {&r.plain, &r.combo, &r.ground_variable, &r.flying_variable})
        EXPECT_EQ(walking_own_radius(c, *d, false, kRadius), kRadius);
    }
  }
}

// The wait rules and the sequential pass count a route-goal walker's reduced radius under either
// attack cycle (their rules name no cycle); the attack's own reach, and so the
// frame gate's stop, only under progress_credit: the windup cycle's reach test counts the whole
// radius (target_in_reach).
TEST(OwnRadius, AttackReachFollowsTheCycle) {
  auto b = board();
  const Rows r = rows_of(*b.db, b.row("Knight"));
  Calib c = b.st->calib;
  c.variable_damage_walk_reach = VariableDamageWalkReach::Client15535NoOwnRadiusWalkingEveryRow;
  c.attack_cycle = AttackCycle::ProgressCredit;
  EXPECT_EQ(walking_own_radius(c, r.combo, true, kRadius), 0);
  EXPECT_EQ(attack_own_radius(c, r.combo, true, kRadius), 0);
  EXPECT_EQ(attack_own_radius(c, r.combo, false, kRadius), kRadius);
  EXPECT_EQ(attack_own_radius(c, r.plain, true, kRadius), kRadius);
  c.attack_cycle = AttackCycle::WindupLoadTime;
  EXPECT_EQ(walking_own_radius(c, r.combo, true, kRadius), 0);
  EXPECT_EQ(attack_own_radius(c, r.combo, true, kRadius), kRadius);
  EXPECT_EQ(attack_own_radius(c, r.flying_variable, true, kRadius), kRadius);
}

// The walk's goal reach counts the walking own radius where the reach test counts an own radius
// at all: with radii added and under the both-radii rule.
TEST(OwnRadius, CountedOnlyWhereTheReachCountsIt) {
  auto b = board();
  const Rows r = rows_of(*b.db, b.row("Knight"));
  Calib c = b.st->calib;
  c.variable_damage_walk_reach = VariableDamageWalkReach::Client15535NoOwnRadiusWalkingEveryRow;
  c.add_character_range_to_radius = true;
  c.attack_range_rule = AttackRangeRule::RangePlusBothRadii;
  EXPECT_EQ(counted_own_radius(c, r.plain, kRadius), kRadius);
  EXPECT_EQ(counted_own_radius(c, r.combo, kRadius), 0);
  c.attack_range_rule = AttackRangeRule::RangePlusTargetRadius;
  EXPECT_EQ(counted_own_radius(c, r.plain, kRadius), 0);
  c.attack_range_rule = AttackRangeRule::RangePlusBothRadii;
  c.add_character_range_to_radius = false;
  EXPECT_EQ(counted_own_radius(c, r.plain, kRadius), 0);
}

}  // namespace own_radius_rules_test
}  // namespace kobrant
