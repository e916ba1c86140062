// Damage: the crown-tower share, damage reduction, the buffered landing of the Resolve phase
// with its shields, immunities and holds, the landing at once, and death blows.
#include <gtest/gtest.h>

#include <algorithm>

#include "card/level.hpp"
#include "combat/combat.hpp"
#include "combat_support.hpp"

namespace kobrant {
namespace combat_damage_test {

using combat_test::board;
using combat_test::card;

// Each share works on damage × pct in hundredths. For 101 at 35 percent that is 35.35:
// CeilKeptShare gives 36, while Floor and RoundHalfUp give 35. For 1 at 1 percent (0.01),
// CeilKeptShare gives 1 and Floor gives 0. RoundHalfUp turns 0.50 into 1 and 0.49 into 0.
TEST(CombatDamage, CrownShareByRounding) {
  struct Case {
    std::int32_t damage;
    CrownRounding rounding;
    std::int32_t share;
    // The crown percent used by every case that names none.
    std::int32_t pct = 35;
  };
  const Case cases[] = {{100, CrownRounding::CeilKeptShare, 35}, {100, CrownRounding::Floor, 35},
                        {100, CrownRounding::RoundHalfUp, 35},   {101, CrownRounding::CeilKeptShare, 36},
                        {101, CrownRounding::Floor, 35},         {101, CrownRounding::RoundHalfUp, 35},
                        // A share one hundredth above a whole, and one exactly half way.
                        {1, CrownRounding::CeilKeptShare, 1, 1}, {1, CrownRounding::Floor, 0, 1},
                        {1, CrownRounding::RoundHalfUp, 1, 50},  {1, CrownRounding::RoundHalfUp, 0, 49}};
  for (const Case& c : cases) EXPECT_EQ(crown_share(c.rounding, c.damage, c.pct), c.share) << c.damage << " " << c.pct;
}

// reduce_hit keeps (100 − reduction) percent of the amount. For 5 at 90 that is 0.5: the
// truncating arms give 0, and the arms ending in FloorOne lift it to 1. For 99 at 33 it is 66.33,
// which CeilFloorOne rounds up to 67. A reduction above 100 leaves 0, not a negative hit, and
// NotRead passes the amount whole.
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

// damage_reduction_of counts the idle buff's 40 only under OffAfterHitWhileAttacking, and only
// once the tick has reached idle_back. NotRead ignores the idle buff altogether.
TEST(CombatDamage, AnIdleBuffReducesWhileItsUnitIsIdle) {
  auto b = board([](CardDb& db) {
    BuffDef guard;
    guard.damage_reduction = 40;
    db.buffs.push_back(guard);
    // The idle buff names a buff row, so the row just pushed is size − 1. The buff slots in these
    // tests instead hold ids one above the row, with 0 for an empty slot.
    card(db, "Knight").idle_buff = IdleBuffDef{static_cast<BuffRow>(db.buffs.size() - 1), 0, 0};
  });
  const EntityId u = b.put(Team::Red, "Knight", {150000, 300000});
  auto& e = b.st->ents;
  const auto reduction = [&](IdleBuff arm) {
    return damage_reduction_of(e, *b.db, arm, DamageReduction::TruncatedFloorOne, b.st->tick, u.index);
  };
  e.idle_back[u.index] = b.st->tick;
  EXPECT_EQ(reduction(IdleBuff::OffAfterHitWhileAttacking), 40);
  EXPECT_EQ(reduction(IdleBuff::NotRead), 0);
  e.idle_back[u.index] = b.st->tick + 1;  // it attacked: the buff is off until then
  EXPECT_EQ(reduction(IdleBuff::OffAfterHitWhileAttacking), 0);
}

TEST(CombatDamage, ALevelWithoutAMultiplierIsAnInternalFailure) {
  auto b = board();
  const std::uint16_t knight = b.row("Knight");
  // The level multiplier is a percentage: 1000 at level 11 is 1000 × multiplier / 100.
  EXPECT_EQ(scaled_by_level(*b.db, knight, 11, 1000), 1000 * level_multiplier(*b.db, knight, 11).value() / 100);
  // Level 99 has no multiplier, so scaled_by_level must throw InternalError with this exact
  // message rather than return a value.
  try {
    (void)scaled_by_level(*b.db, knight, 99, 1000);
    ADD_FAILURE() << "no failure";
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "level validated at spawn");
  }
}

// splash hits the knight whose centre is 19000 from the point, but not the one at 19001, so these
// knights are reached 9000 past the radius. A unit with no hitpoints left and a unit of the
// attacking team are never struck.
TEST(CombatDamage, SplashTakesWhatItsRadiusAndLayersReach) {
  auto b = board();
  auto& e = b.st->ents;
  const Vec2 at{150000, 300000};
  const std::int32_t radius = 10000;
  const EntityId edge = b.put(Team::Red, "Knight", {at.x + radius + 9000, at.y});
  const EntityId past = b.put(Team::Red, "Knight", {at.x, at.y + radius + 9000 + 1});
  const EntityId flier = b.put(Team::Red, "Minions", at);
  const EntityId friend_ = b.put(Team::Blue, "Knight", at);
  const EntityId spent = b.put(Team::Red, "Knight", at);  // alive with no hitpoints left
  e.hp[spent.index] = 0;
  const std::uint32_t tower = b.st->towers[1][1]->index;
  // Moves the Red princess tower onto the point so that the tower's crown share can be checked.
  e.pos[tower] = at;
  (void)past;
  (void)friend_;
  struct Case {
    bool air, ground, grounded;
    std::vector<std::uint32_t> victims;
  };
  // A flier counts as air unless it is grounded. Once grounded it is struck only by a ground
  // splash, and an air-only splash then finds nothing.
  const Case cases[] = {
      {false, true, false, {tower, edge.index}},
      {false, true, true, {tower, edge.index, flier.index}},  // a flier on the ground is a ground unit
      {true, false, false, {flier.index}},
      {true, false, true, {}},
  };
  for (const Case& c : cases) {
    // Any positive grounded_ms makes the flier count as a ground unit.
    e.grounded_ms[flier.index] = c.grounded ? 50 : 0;
    // splash finds its victims through the grid, so the grid is rebuilt after the tower moved and
    // the flier's state changed.
    b.st->rebuild_grid();
    b.st->dmg.hits.clear();
    std::vector<std::uint32_t> victims;
    std::vector<std::uint32_t> want = c.victims;
    std::sort(want.begin(), want.end());
    // splash returns the count of victims and fills them in slot order, which is why the expected
    // list is sorted.
    EXPECT_EQ(splash(e, b.st->grid, Team::Blue, at, radius, c.air, c.ground, 101, 35, CrownRounding::CeilKeptShare,
                     b.st->dmg, victims),
              want.size());
    EXPECT_EQ(victims, want) << c.air << c.ground << c.grounded;
    // 101 at 35 percent under CeilKeptShare is 35.35, which rounds up to 36 on the tower; every
    // troop takes the whole 101.
    for (const Hit& h : b.st->dmg.hits) EXPECT_EQ(h.amount, h.target.index == tower ? 36 : 101);
  }
}

// add_splash_bonus adds 7 to a troop's hit and 3 to a king tower's hit. EveryVictim raises every
// hit, while PrimaryTargetOnly raises only the hit on the named target. push_buff_hits likewise
// buffs the whole victim list or only the named target.
TEST(CombatDamage, SplashBonusesAndBuffsByTheirArms) {
  auto b = board();
  b.clear_towers();
  auto& e = b.st->ents;
  const EntityId target = b.put(Team::Red, "Knight", {150000, 300000});
  const EntityId other = b.put(Team::Red, "Knight", {151000, 300000});
  const EntityId tower = b.put(Team::Red, "Knight", {152000, 300000});
  // Turning this knight into a king tower makes it take the tower bonus of 3 rather than 7.
  e.kind[tower.index] = EntityKind::KingTower;
  for (const EnchantSplashBonus arm : {EnchantSplashBonus::EveryVictim, EnchantSplashBonus::PrimaryTargetOnly}) {
    std::vector<Hit> hits{{target, 100, false, false}, {other, 100, false, false}, {tower, 35, false, false}};
    add_splash_bonus(e, arm, hits, 7, 3, target);
    const bool every = arm == EnchantSplashBonus::EveryVictim;
    EXPECT_EQ(hits[0].amount, 107);
    EXPECT_EQ(hits[1].amount, every ? 107 : 100);
    EXPECT_EQ(hits[2].amount, every ? 38 : 35);
  }
  const std::vector<std::uint32_t> victims{target.index, other.index};
  const BuffApply buff{0, 900};
  for (const TargetBuffOnSplash arm : {TargetBuffOnSplash::WholeSplash, TargetBuffOnSplash::PrimaryTargetOnly}) {
    EffectBuffer fx;
    // The named target here is `other`, so PrimaryTargetOnly yields it alone, while WholeSplash
    // yields the victims in list order.
    push_buff_hits(e, arm, buff, 12, 11, true, other, victims, fx);
    std::vector<EntityId> got;
    for (const BuffHit& h : fx.buffs) {
      got.push_back(h.target);
      // Every BuffHit carries the same buff, 900 ms, 12, 11 and true, whichever victim it lands
      // on.
      EXPECT_EQ(h, (BuffHit{h.target, 0, 900, 12, std::nullopt, std::nullopt, 11, true, 0, false}));
    }
    const std::vector<EntityId> want =
        arm == TargetBuffOnSplash::WholeSplash ? std::vector<EntityId>{target, other} : std::vector<EntityId>{other};
    EXPECT_EQ(got, want);
  }
}

// buffed_crown_pct returns no value when no buff sets a crown percent, skips a buff whose percent
// is 0, and keeps the smallest positive percent. shot_target_mask marks the slots whose throwers
// are live.
TEST(CombatDamage, BuffedCrownShareAndTheThrowersInFlight) {
  auto b = board([](CardDb& db) {
    for (const std::int32_t pct : {30, 0, 20}) {
      BuffDef d;
      d.char_crown_pct = pct;
      db.buffs.push_back(d);
    }
  });
  b.clear_towers();
  auto& e = b.st->ents;
  const EntityId u = b.put(Team::Blue, "Knight", {150000, 300000});
  // A unit with no crown buff has no percent of its own at all, as opposed to 0.
  EXPECT_FALSE(buffed_crown_pct(e, *b.db, u.index));
  const auto n = static_cast<std::uint16_t>(b.db->buffs.size());
  e.buff(u.index, 0).id = n - 2;  // 30
  e.buff(u.index, 1).id = n - 1;  // 0: no share of its own
  EXPECT_EQ(buffed_crown_pct(e, *b.db, u.index), 30);
  // Slot 2 stays empty, so the lookup must scan past empty slots to reach slot 3.
  e.buff(u.index, 3).id = n;  // 20: the smallest positive wins
  EXPECT_EQ(buffed_crown_pct(e, *b.db, u.index), 20);

  const EntityId gone = b.put(Team::Blue, "Knight", {160000, 300000});
  std::vector<Projectile> shots(3);
  shots[0].straight.emplace().thrower = u;
  shots[1].straight.emplace().thrower = gone;
  std::vector<std::uint8_t> mask;
  // The span holds only the third shot, which has no straight part, so no mask is built.
  shot_target_mask(e, std::span<const Projectile>(shots).subspan(2), mask);
  EXPECT_TRUE(mask.empty());
  // Once removed, the second thrower is no longer marked, while the mask still spans every slot.
  e.remove(gone);
  shot_target_mask(e, shots, mask);
  ASSERT_EQ(mask.size(), e.slot_count());
  for (std::uint32_t s = 0; s < mask.size(); ++s) EXPECT_EQ(mask[s], s == u.index ? 1 : 0) << s;
}

// Pushes an immunity, a 50 percent reduction and an unkillable hold as the last three buffs. Their
// slot ids are their rows plus one, so they come out as size − 2, size − 1 and size.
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
  // Puts a Red knight at a fixed point with the given hitpoints and shield. Several of these units
  // share that point.
  EntityId unit(std::int32_t hp, std::int32_t shield = 0) {
    const EntityId u = b.put(Team::Red, "Knight", {150000, 300000});
    b.st->ents.hp[u.index] = hp;
    b.st->ents.shield[u.index] = shield;
    return u;
  }
};

// The Resolve phase sums each target's hits before landing them. A sum that meets a shield stops
// there: 300 + 200 takes the shield of 400 to 0 and leaves hitpoints whole.
TEST_F(Landing, HitsOfATickAreSummedOnHitpointsOrTheShield) {
  b.clear_towers();
  const EntityId shielded = unit(1000, 400);
  const EntityId plain = unit(100);
  const EntityId thin = unit(100, 1);  // a shield of 1 still takes the whole sum
  auto& hits = b.st->dmg.hits;
  hits = {{shielded, 300, false, false}, {plain, 60, false, false}, {shielded, 200, false, false},
          {plain, 60, false, false},     {plain, 0, false, false},   {plain, -5, false, false},
          {thin, 50, false, false}};
  b.st->phase_resolve();
  EXPECT_TRUE(hits.empty());
  EXPECT_EQ(b.st->ents.shield[shielded.index], 0);
  EXPECT_EQ(b.st->ents.hp[shielded.index], 1000);
  EXPECT_EQ(b.st->ents.shield[thin.index], 0);
  EXPECT_EQ(b.st->ents.hp[thin.index], 100);
  // 60 + 60 + 0 = 120 from 100 leaves −20. The −5 is not counted, or the result would be −15.
  EXPECT_EQ(b.st->ents.hp[plain.index], -20);
  // Only the unit driven below 1 hitpoint is queued to die, and it stays queued once.
  EXPECT_EQ(b.st->death_queue, std::vector<EntityId>{plain});
}

// The last Hit field marks a unit's own hit. Own hits pass both the immunity and the reduction, so
// 30 lands whole for 70. Otherwise the 50 percent buff halves 30 to 15 for 85, and the hold stops
// a hit of 500 at 1 hitpoint.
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
      {"below 1", 0, {u, -5, false, false}, 100},
      {"generation differs", 0, {EntityId{u.index, u.generation + 1}, 30, false, false}, 100},
  };
  for (const Case& c : cases) {
    b.st->ents.hp[u.index] = 100;
    // Time enough to outlast the timers the Resolve phase runs.
    b.st->ents.buff(u.index, 0) = c.buff != 0 ? BuffSlot{.id = c.buff, .ms = 1000} : BuffSlot{};
    b.st->dmg.hits = {c.hit};
    b.st->phase_resolve();
    EXPECT_EQ(b.st->ents.hp[u.index], c.hp_after) << c.what;
    // land_at_once takes the same hit straight from a span, bypassing the buffer, and must give
    // the same hitpoints as the Resolve phase.
    const std::array<Hit, 1> once{c.hit};
    b.st->ents.hp[u.index] = 100;
    land_at_once(b.st->ents, *b.db, b.st->calib, once, b.st->tick);
    EXPECT_EQ(b.st->ents.hp[u.index], c.hp_after) << c.what << " at once";
  }
}

// A card that takes no damage: every hit but its own passes it by.
TEST(LandingCard, ANoDamageCardTakesNoHit) {
  // The card's no_damage flag acts like the immunity buff: others' hits are dropped, while the
  // unit's own hit of 30 lands.
  auto b = board([](CardDb& db) { card(db, "Archer").no_damage = true; });
  b.clear_towers();
  const EntityId u = b.put(Team::Red, "Archer", {150000, 300000});
  b.st->ents.hp[u.index] = 100;
  b.st->dmg.hits = {{u, 30, false, false}};
  b.st->phase_resolve();
  EXPECT_EQ(b.st->ents.hp[u.index], 100);
  b.st->dmg.hits = {{u, 30, false, true}};
  b.st->phase_resolve();
  EXPECT_EQ(b.st->ents.hp[u.index], 70);
}

// land_at_once applies one hit at a time: 500 on a shield of 400 empties the shield and stops.
// Only the next hit of 500 reaches the hitpoints.
TEST_F(Landing, AtOnceAHitOnAShieldStopsThere) {
  b.clear_towers();
  const EntityId u = unit(1000, 400);
  const std::array<Hit, 1> hit{Hit{u, 500, false, false}};
  land_at_once(b.st->ents, *b.db, b.st->calib, hit, b.st->tick);
  EXPECT_EQ(b.st->ents.shield[u.index], 0);
  EXPECT_EQ(b.st->ents.hp[u.index], 1000);
  land_at_once(b.st->ents, *b.db, b.st->calib, hit, b.st->tick);
  EXPECT_EQ(b.st->ents.hp[u.index], 500);
}

TEST_F(Landing, HiddenAndUnderGroundUnitsAreOutOfReach) {
  b.clear_towers();
  const EntityId u = unit(100);
  b.st->ents.hide[u.index] = HideState::Hidden;
  // A hidden unit takes only the hit whose third field is set, so 20 of the 30 lands.
  b.st->dmg.hits = {{u, 10, false, false}, {u, 20, true, false}};
  b.st->phase_resolve();
  EXPECT_EQ(b.st->ents.hp[u.index], 80);
  b.st->ents.hide[u.index] = HideState::Up;
  // A unit with a tunnel destination takes nothing, even from a hit with both flags set.
  b.st->ents.tunnel_dest[u.index] = Vec2{1, 1};
  b.st->dmg.hits = {{u, 10, true, true}};
  b.st->phase_resolve();
  EXPECT_EQ(b.st->ents.hp[u.index], 80);
  // A rider on a live mount takes nothing; with its mount gone it is hit again.
  b.st->ents.tunnel_dest[u.index] = std::nullopt;
  const EntityId mount = unit(100);
  // Attached to a live mount, the unit takes nothing.
  b.st->ents.attached_to[u.index] = mount;
  b.st->dmg.hits = {{u, 10, true, true}};
  b.st->phase_resolve();
  EXPECT_EQ(b.st->ents.hp[u.index], 80);
  // Removing the mount makes the attachment point at a dead entity, so the hit of 10 lands.
  b.st->ents.remove(mount);
  b.st->dmg.hits = {{u, 10, true, true}};
  b.st->phase_resolve();
  EXPECT_EQ(b.st->ents.hp[u.index], 70);
}

// Both hits are dropped, own hit included, while dash_immune_until is still after the current
// tick. An until equal to the tick, or 0, lets both land: 10 + 20 takes 100 to 70.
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

// A hit on a king whose wake has not started sets its wake to 0. A wake already running, here at
// 300, is left alone, and the other team's king gets no wake.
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

// The bomb dies at 0 hitpoints, and its death blow is pushed during Reap. Under NextTick the blow
// waits in the buffer for the next Resolve. Under Client15535DeathTick it lands in the same Reap,
// but the victim is removed that Reap only under Client15535SameReap, and only if the blow drops
// it below 1.
TEST(CombatDamage, DeathBlowLandsByTheDeathDamageTick) {
  struct Case {
    DeathDamageTick when;
    DeathBlowVictimReap reap;
    bool victim_gone_this_tick;
    // 5 hitpoints fall to the blow; 5000 survive it.
    std::int32_t victim_hp = 5;
  };
  const Case cases[] = {{DeathDamageTick::NextTick, DeathBlowVictimReap::NextTick, false},
                        {DeathDamageTick::Client15535DeathTick, DeathBlowVictimReap::NextTick, false},
                        {DeathDamageTick::Client15535DeathTick, DeathBlowVictimReap::Client15535SameReap, true},
                        // a victim the blow leaves standing is no victim
                        {DeathDamageTick::Client15535DeathTick, DeathBlowVictimReap::Client15535SameReap, false, 5000}};
  for (const Case& c : cases) {
    auto b = board({}, [&](Calib& cal) {
      cal.death_damage_tick = c.when;
      cal.death_blow_victim_reap = c.reap;
    });
    b.clear_towers();
    const EntityId bomb = b.put(Team::Blue, "BombTower", {150000, 300000});
    const EntityId victim = b.put(Team::Red, "Knight", {150000, 330000});
    b.st->ents.hp[victim.index] = c.victim_hp;
    // Zero hitpoints make the bomb die in this tick's Resolve and Reap.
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

// A tower's hitpoints and damage climb their own ladders: a Knight's row put down as a king at
// level 3, hitpoints at 10 percent a level, damage at none.
TEST(CombatDamage, ATowersDamageTakesTheDamageLadder) {
  // With 10 percent a level compounded and floored from level 1, level 3 gives hitpoints × 121 /
  // 100. Damage at 0 percent stays the card's own, and the cap of level 9 is not reached.
  auto b = board({}, [](Calib& c) {
    c.tower_ladder = TowerLadder::GlobalsPercentPerLevelCompoundFloor;
    c.tower_hp_pct = TowerPercents{10, 8, 5};
    c.tower_dmg_pct = TowerPercents{0, 0, 0};
    c.tower_ladder_cap_level = 9;
  });
  const CoreCard& knight = b.st->card_of(b.row("Knight"));
  ASSERT_GT(knight.damage, 0);
  // Spawns the Knight's row at level 3 as a Blue king tower.
  const auto king = b.st->spawn_now(Team::Blue, b.row("Knight"), 3, 90000, 100000, EntityKind::KingTower, true);
  ASSERT_TRUE(king);
  EXPECT_EQ(b.st->ents.hp[king->index], knight.hitpoints * 121 / 100);  // 100 -> 110 -> 121
  EXPECT_EQ(b.st->ents.damage[king->index], knight.damage);
}

// The units a death blow kills die in a later wave of the same Reap in slot order, whatever
// order the blow struck them in: the freed slots show it, the last freed taken first.
TEST(CombatDamage, DeathBlowVictimsDieInSlotOrder) {
  // The victims die in slot order, so low, put first, is freed before high, and high ends the free
  // list.
  auto b = board({}, [](Calib& cal) {
    cal.death_damage_tick = DeathDamageTick::Client15535DeathTick;
    cal.death_blow_victim_reap = DeathBlowVictimReap::Client15535SameReap;
  });
  b.clear_towers();
  const EntityId low = b.put(Team::Red, "Knight", {150000, 330000});
  const EntityId high = b.put(Team::Red, "Knight", {150000, 290000});
  const EntityId bomb = b.put(Team::Blue, "BombTower", {150000, 300000});
  for (const EntityId v : {low, high}) b.st->ents.hp[v.index] = 5;
  b.st->ents.hp[bomb.index] = 0;
  b.st->phase_resolve();
  b.st->phase_reap();
  ASSERT_FALSE(b.st->ents.is_live(low));
  ASSERT_FALSE(b.st->ents.is_live(high));
  // The free list takes each freed slot at its back, so the last two entries show the order of
  // death.
  const auto& free = b.st->ents.free;
  ASSERT_GE(free.size(), 2u);
  EXPECT_EQ(free[free.size() - 2], low.index);
  EXPECT_EQ(free.back(), high.index);
}

// What a bomb's death blow reaches, and what it does to a crown tower it reaches.
TEST(CombatDamage, DeathBlowReach) {
  // The blow of 1000 lands whole on a troop. On a crown tower the death crown share of 10 percent
  // applies rather than the bomb's 50, giving 100 under Floor rounding.
  enum Victim { Knight, Princess, King };
  struct Case {
    const char* what;
    Victim victim;
    std::int32_t radius;  // the bomb's death damage radius
    bool thrown = false;
    std::int32_t loss = 0;
  };
  // The blow is 1000; the bomb's crown share is 50 percent, its death crown share 10.
  const Case cases[] = {{"a troop in reach", Knight, 3000, false, 1000},
                        {"no radius, no blow, even on a troop it overlaps", Knight, 0},
                        {"a troop thrown this tick is not reached", Knight, 3000, true},
                        {"a crown tower takes the death crown share", Princess, 3000, false, 100},
                        {"a king takes it and starts its wake-up", King, 3000, false, 100}};
  for (const Case& c : cases) {
    auto b = board(
        [&](CardDb& db) {
          card(db, "BombTower").death_damage_radius = c.radius;
          card(db, "BombTower").crown_tower_damage_percent = 50;
          card(db, "BombTower").death_crown_pct = 10;
        },
        [](Calib& cal) {
          cal.death_damage_tick = DeathDamageTick::Client15535DeathTick;
          cal.thrown_unit_death_blow = ThrownUnitDeathBlow::Client15535Unreached;
          cal.crown_rounding = CrownRounding::Floor;
        });
    // Picks the Red king, the Red princess tower, or a fresh Red knight, then puts the bomb 100
    // beside it so that it overlaps.
    const EntityId victim = c.victim == Princess ? *b.st->towers[1][1]
                            : c.victim == King   ? *b.st->towers[1][0]
                                                 : b.put(Team::Red, "Knight", {150000, 300000});
    const Vec2 at = b.st->ents.pos[victim.index];
    const EntityId bomb = b.put(Team::Blue, "BombTower", {at.x, at.y + 100});
    b.st->ents.death_damage[bomb.index] = 1000;
    b.st->ents.hp[bomb.index] = 0;
    // Clearing the Red king's wake lets each case show whether the blow started it.
    b.st->king_wake_ms[1] = std::nullopt;
    // Listing the victim as thrown this tick keeps it out of the blow's reach under
    // Client15535Unreached.
    if (c.thrown) b.st->scratch.thrown = {victim};
    const std::int32_t hp = b.st->ents.hp[victim.index];
    b.st->phase_resolve();
    b.st->phase_reap();
    // The loss is read after Reap, since that is when this death blow lands.
    EXPECT_EQ(hp - b.st->ents.hp[victim.index], c.loss) << c.what;
    EXPECT_EQ(b.st->king_wake_ms[1], c.victim == King ? std::optional<std::int32_t>{0} : std::nullopt) << c.what;
  }
}

}  // namespace combat_damage_test
}  // namespace kobrant
