// Damage: the crown-tower share, damage reduction, the buffered landing of the Resolve phase
// with its shields, immunities and holds, the landing at once, and death blows.
#include <gtest/gtest.h>

#include "combat/combat.hpp"
#include "combat_support.hpp"

namespace kobrant {
namespace combat_damage_test {

using combat_test::board;
using combat_test::card;

TEST(CombatDamage, CrownShareByRounding) {
  struct Case {
    std::int32_t damage;
    CrownRounding rounding;
    std::int32_t share;
  };
  const Case cases[] = {{100, CrownRounding::CeilKeptShare, 35}, {100, CrownRounding::Floor, 35},
                        {100, CrownRounding::RoundHalfUp, 35},   {101, CrownRounding::CeilKeptShare, 36},
                        {101, CrownRounding::Floor, 35},         {101, CrownRounding::RoundHalfUp, 35}};
  for (const Case& c : cases) EXPECT_EQ(crown_share(c.rounding, c.damage, 35), c.share) << c.damage;
}

TEST(CombatDamage, ReductionByArm) {
  struct Case {
    std::int32_t amount, reduction;
    DamageReduction arm;
    std::int32_t landed;
  };
  const Case cases[] = {
      {5, 90, DamageReduction::TruncatedFloorOne, 1}, {5, 90, DamageReduction::TruncatedNoFloor, 0},
      {5, 90, DamageReduction::CeilFloorOne, 1},      {5, 90, DamageReduction::NotRead, 5},
      {1, 50, DamageReduction::TruncatedFloorOne, 1}, {1, 50, DamageReduction::TruncatedNoFloor, 0},
      {100, 0, DamageReduction::TruncatedNoFloor, 100}, {100, 150, DamageReduction::TruncatedNoFloor, 0},
      {99, 33, DamageReduction::CeilFloorOne, 67},
  };
  for (const Case& c : cases) EXPECT_EQ(reduce_hit(c.amount, c.reduction, c.arm), c.landed) << c.amount << " " << c.reduction;
}

struct Landing : ::testing::Test {
  combat_test::Board b = board([](CardDb& db) {
    BuffDef immune;
    immune.no_damage = true;
    db.buffs.push_back(immune);
    BuffDef halve;
    halve.damage_reduction = 50;
    db.buffs.push_back(halve);
    BuffDef hold;
    hold.unkillable = true;
    db.buffs.push_back(hold);
  });
  std::uint16_t immune_id() const { return static_cast<std::uint16_t>(b.db->buffs.size() - 2); }
  std::uint16_t halve_id() const { return static_cast<std::uint16_t>(b.db->buffs.size() - 1); }
  std::uint16_t hold_id() const { return static_cast<std::uint16_t>(b.db->buffs.size()); }
  EntityId unit(std::int32_t hp, std::int32_t shield = 0) {
    const EntityId u = b.put(Team::Red, "Knight", {150000, 300000});
    b.st->ents.hp[u.index] = hp;
    b.st->ents.shield[u.index] = shield;
    return u;
  }
};

TEST_F(Landing, HitsOfATickAreSummedOnHitpointsOrTheShield) {
  b.clear_towers();
  const EntityId shielded = unit(1000, 400);
  const EntityId plain = unit(100);
  auto& hits = b.st->dmg.hits;
  hits = {{shielded, 300, false, false}, {plain, 60, false, false}, {shielded, 200, false, false},
          {plain, 60, false, false},     {plain, 0, false, false},   {plain, -5, false, false}};
  b.st->phase_resolve();
  EXPECT_TRUE(hits.empty());
  EXPECT_EQ(b.st->ents.shield[shielded.index], 0);
  EXPECT_EQ(b.st->ents.hp[shielded.index], 1000);
  EXPECT_EQ(b.st->ents.hp[plain.index], -20);
  EXPECT_EQ(b.st->death_queue, std::vector<EntityId>{plain});
}

TEST_F(Landing, ImmunitiesReductionsAndHolds) {
  b.clear_towers();
  struct Case {
    const char* what;
    std::uint16_t buff;
    Hit hit;
    std::int32_t hp_after;
  };
  const EntityId u = unit(100);
  const Case cases[] = {
      {"no_damage buff", immune_id(), {u, 30, false, false}, 100},
      {"own hit lands whole", immune_id(), {u, 30, false, true}, 70},
      {"reduced", halve_id(), {u, 30, false, false}, 85},
      {"own not reduced", halve_id(), {u, 30, false, true}, 70},
      {"unkillable", hold_id(), {u, 500, false, false}, 1},
      {"generation differs", 0, {EntityId{u.index, u.generation + 1}, 30, false, false}, 100},
  };
  for (const Case& c : cases) {
    b.st->ents.hp[u.index] = 100;
    // Time enough to outlast the timers the Resolve phase runs.
    b.st->ents.buff(u.index, 0) = c.buff != 0 ? BuffSlot{.id = c.buff, .ms = 1000} : BuffSlot{};
    b.st->dmg.hits = {c.hit};
    b.st->phase_resolve();
    EXPECT_EQ(b.st->ents.hp[u.index], c.hp_after) << c.what;
    const std::array<Hit, 1> once{c.hit};
    b.st->ents.hp[u.index] = 100;
    land_at_once(b.st->ents, *b.db, b.st->calib, once, b.st->tick);
    EXPECT_EQ(b.st->ents.hp[u.index], c.hp_after) << c.what << " at once";
  }
}

TEST_F(Landing, HiddenAndUnderGroundUnitsAreOutOfReach) {
  b.clear_towers();
  const EntityId u = unit(100);
  b.st->ents.hide[u.index] = HideState::Hidden;
  b.st->dmg.hits = {{u, 10, false, false}, {u, 20, true, false}};
  b.st->phase_resolve();
  EXPECT_EQ(b.st->ents.hp[u.index], 80);
  b.st->ents.hide[u.index] = HideState::Up;
  b.st->ents.tunnel_dest[u.index] = Vec2{1, 1};
  b.st->dmg.hits = {{u, 10, true, true}};
  b.st->phase_resolve();
  EXPECT_EQ(b.st->ents.hp[u.index], 80);
}

TEST_F(Landing, ADashersImmunityDropsEveryHitUntilItsTick) {
  b.clear_towers();
  const EntityId u = unit(100);
  const std::uint32_t now = b.st->tick;
  const struct {
    std::uint32_t until;
    std::int32_t hp_after;
  } cases[] = {{now + 1, 100}, {UINT32_MAX, 100}, {now, 70}, {0, 70}};
  for (const auto& c : cases) {
    b.st->ents.hp[u.index] = 100;
    b.st->ents.dash_immune_until[u.index] = c.until;
    b.st->dmg.hits = {{u, 10, false, false}, {u, 20, true, true}};
    b.st->phase_resolve();
    EXPECT_EQ(b.st->ents.hp[u.index], c.hp_after) << c.until;
  }
}

TEST_F(Landing, AStruckKingStartsItsWakeOnce) {
  const EntityId king = *b.st->towers[1][0];
  b.st->dmg.hits = {{king, 10, false, false}};
  b.st->phase_resolve();
  EXPECT_EQ(b.st->king_wake_ms[1], 0);
  b.st->king_wake_ms[1] = 300;
  b.st->dmg.hits = {{king, 10, false, false}};
  b.st->phase_resolve();
  EXPECT_EQ(b.st->king_wake_ms[1], 300);
  EXPECT_FALSE(b.st->king_wake_ms[0]);
}

TEST(CombatDamage, DeathBlowLandsByTheDeathDamageTick) {
  struct Case {
    DeathDamageTick when;
    DeathBlowVictimReap reap;
    bool victim_gone_this_tick;
  };
  const Case cases[] = {{DeathDamageTick::NextTick, DeathBlowVictimReap::NextTick, false},
                        {DeathDamageTick::Client15535DeathTick, DeathBlowVictimReap::NextTick, false},
                        {DeathDamageTick::Client15535DeathTick, DeathBlowVictimReap::Client15535SameReap, true}};
  for (const Case& c : cases) {
    auto b = board({}, [&](Calib& cal) {
      cal.death_damage_tick = c.when;
      cal.death_blow_victim_reap = c.reap;
    });
    b.clear_towers();
    const EntityId bomb = b.put(Team::Blue, "BombTower", {150000, 300000});
    const EntityId victim = b.put(Team::Red, "Knight", {150000, 330000});
    b.st->ents.hp[victim.index] = 5;
    b.st->ents.hp[bomb.index] = 0;
    b.st->phase_resolve();
    b.st->phase_reap();
    EXPECT_FALSE(b.st->ents.is_live(bomb));
    EXPECT_EQ(!b.st->ents.is_live(victim), c.victim_gone_this_tick) << static_cast<int>(c.when);
    if (c.when == DeathDamageTick::NextTick) {
      ASSERT_EQ(b.st->dmg.hits.size(), 1u);  // it waits for the next Resolve
      EXPECT_EQ(b.st->dmg.hits[0].target, victim);
      b.st->phase_resolve();
      EXPECT_LT(b.st->ents.hp[victim.index], 1);
    } else {
      EXPECT_TRUE(b.st->dmg.hits.empty());
    }
  }
}

}  // namespace combat_damage_test
}  // namespace kobrant
