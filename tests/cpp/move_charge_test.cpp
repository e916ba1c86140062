// The charge pass: what a charger gains from this tick's walk, ladder step or leap under each
// law, what it needs, and when a stop or a ladder's dead tick costs it the run-up; the charged
// speed, and the charged hit of the attack phase.
#include <gtest/gtest.h>

#include <optional>

#include "combat_support.hpp"
#include "combat/combat.hpp"

namespace kobrant {
namespace move_charge_test {

using combat_test::board;
using combat_test::card;

// A Prince alone on the field, its charge range set; each tick's hand-offs are written by the
// test, then the pass runs.
struct Field {
  combat_test::Board b;
  std::uint32_t u = 0;
  BattleState& st() { return *b.st; }
};

Field field(std::int32_t range = 250, const combat_test::CalibEdit& calib = {}, std::int32_t multiplier = 200) {
  Field f{board(
              [&](CardDb& db) {
                card(db, "Prince").charge->range_raw = range;
                card(db, "Prince").charge->speed_multiplier_percent = multiplier;
              },
              calib),
          0};
  f.b.clear_towers();
  f.u = f.b.put(Team::Blue, "Prince", {150000, 200000}).index;
  return f;
}

// One tick of the pass with these hand-offs for the Prince: its asked step, its planned walk,
// and whether a ladder moved it or it leapt.
struct Tick {
  std::int32_t step = 0;
  Vec2 walk;
  bool pushed = false;
  bool jumped = false;
};

void run(Field& f, const Tick& t) {
  BattleState& st = f.st();
  const std::size_t n = st.ents.slot_count();
  st.scratch.walk_step.assign(n, 0);
  st.scratch.pushed.assign(n, 0);
  st.scratch.jumped.assign(n, 0);
  st.scratch.path_steps.assign(n, Vec2{});
  st.scratch.pre.assign(st.ents.pos.begin(), st.ents.pos.end());
  st.scratch.walk_step[f.u] = t.step;
  st.scratch.pushed[f.u] = t.pushed;
  st.scratch.jumped[f.u] = t.jumped;
  st.scratch.path_steps[f.u] = t.walk;
  st.ents.pos[f.u] = Vec2::checked_add(st.ents.pos[f.u], t.walk);
  st.charge_pass();
}

TEST(ChargePass, WalkingSixtyWithARangeOf250ChargesOnThe42ndTick) {
  Field f = field(250);
  for (int i = 1; i <= 41; ++i) {
    run(f, {60});
    ASSERT_FALSE(f.st().ents.charged[f.u]) << i;
    EXPECT_EQ(f.st().ents.charge_progress[f.u], 240 * i);
  }
  run(f, {60});
  EXPECT_TRUE(f.st().ents.charged[f.u]);
  EXPECT_EQ(f.st().ents.charge_progress[f.u], 0);
  EXPECT_EQ(f.st().charge_need(f.u), 10000);
  // Charged, it is left alone by walking and standing ticks alike.
  run(f, {0});
  run(f, {60});
  EXPECT_TRUE(f.st().ents.charged[f.u]);
  EXPECT_EQ(f.st().ents.charge_progress[f.u], 0);
}

TEST(ChargePass, AStandingTickResetsOrHoldsByTheStopLaw) {
  const struct {
    ChargeProgressOnStop law;
    std::int32_t after;
  } cases[] = {{ChargeProgressOnStop::Reset, 0}, {ChargeProgressOnStop::Hold, 2400}};
  for (const auto& c : cases) {
    Field f = field(250, [&](Calib& k) { k.charge_progress_on_stop = c.law; });
    for (int i = 0; i < 10; ++i) run(f, {60});
    run(f, {0});
    EXPECT_EQ(f.st().ents.charge_progress[f.u], c.after);
    EXPECT_FALSE(f.st().ents.charged[f.u]);
    run(f, {60});
    EXPECT_EQ(f.st().ents.charge_progress[f.u], c.after + 240);
  }
}

TEST(ChargePass, LadderTicksGainFromTheStepAndTheirDeadTicksCostTheCharge) {
  // Under the shipped reset on knockback: a positive step gains, a zero step, a stun or a deploy
  // resets run-up and charge; a charged unit's positive step keeps the charge; a jumping unit
  // is left alone. Without the reset a ladder tick holds everything.
  const struct {
    const char* name;
    bool reset_on_knockback;
    bool charged;
    std::int32_t step;
    bool stunned;
    bool deploying;
    bool jumping;
    std::int32_t progress;
    bool charged_after;
  } cases[] = {
      {"gains", true, false, 100, false, false, false, 1000 + 400, false},
      {"zero step", true, false, 0, false, false, false, 0, false},
      {"zero step charged", true, true, 0, false, false, false, 0, false},
      {"stunned", true, false, 100, true, false, false, 0, false},
      {"deploying", true, true, 100, false, true, false, 0, false},
      {"charged keeps", true, true, 100, false, false, false, 1000, true},
      {"jumping", true, true, 0, false, false, true, 1000, true},
      {"held", false, true, 0, false, false, false, 1000, true},
      {"held run-up", false, false, 100, false, false, false, 1000, false},
  };
  for (const auto& c : cases) {
    Field f = field(250, [&](Calib& k) { k.charge_reset_on_knockback = c.reset_on_knockback; });
    BattleState& st = f.st();
    st.ents.charge_progress[f.u] = 1000;
    st.ents.charged[f.u] = c.charged;
    st.ents.stun_ms[f.u] = c.stunned ? 500 : 0;
    st.ents.deploy_ms[f.u] = c.deploying ? 500 : 0;
    st.ents.jumping[f.u] = c.jumping;
    run(f, {c.step, {}, true});
    EXPECT_EQ(st.ents.charge_progress[f.u], c.progress) << c.name;
    EXPECT_EQ(st.ents.charged[f.u], c.charged_after) << c.name;
  }
}

TEST(ChargePass, AKnockbackLadderGainsStepByStepAndItsLastTickCostsTheCharge) {
  // Whole ticks: a charged Prince pushed back by a ladder keeps its charge while the ladder's
  // steps are positive and loses it, run-up and all, on the ladder tick that asks no step.
  auto b = board([](CardDb& db) { card(db, "Prince").charge->range_raw = 250; });
  b.clear_towers();
  const std::uint32_t u = b.put(Team::Blue, "Prince", {150000, 200000}).index;
  BattleState& st = *b.st;
  st.ents.charged[u] = true;
  ASSERT_TRUE(st.arm_ladder(u, {150000 / 18, 190000 / 18}, 200, Team::Red, false));
  bool stepped = false, lost = false;
  for (int t = 0; t < 40 && !lost; ++t) {
    st.tick_once();
    if (!st.scratch.pushed[u]) continue;
    if (st.scratch.walk_step[u] >= 1) {
      stepped = true;
      EXPECT_TRUE(st.ents.charged[u]) << t;
    } else {
      lost = true;
      EXPECT_FALSE(st.ents.charged[u]);
      EXPECT_EQ(st.ents.charge_progress[u], 0);
    }
  }
  EXPECT_TRUE(stepped);
  EXPECT_TRUE(lost);
}

TEST(ChargePass, ARecoilingRamsDeadLadderTickHoldsItsCharge) {
  for (const bool recoil : {false, true}) {
    Field f = field(250);
    BattleState& st = f.st();
    st.ents.charge_progress[f.u] = 1000;
    st.ents.charged[f.u] = true;
    st.evo.rams = {RamState{st.ents.id_of(f.u), std::nullopt, {}, recoil}};
    run(f, {0, {}, true});
    EXPECT_EQ(st.ents.charged[f.u], recoil) << recoil;
    EXPECT_EQ(st.ents.charge_progress[f.u], recoil ? 1000 : 0) << recoil;
  }
}

TEST(ChargePass, ARunUpReachingTheNeedExactlyCharges) {
  Field f = field(250);
  f.st().ents.charge_progress[f.u] = 10000 - 240;
  run(f, {60});  // 60 x 1000 / 250 = 240
  EXPECT_TRUE(f.st().ents.charged[f.u]);
  EXPECT_EQ(f.st().ents.charge_progress[f.u], 0);
}

TEST(ChargePass, ALeapTickNeitherGainsNorLoses) {
  Field f = field(250);
  for (int i = 0; i < 5; ++i) run(f, {60});
  run(f, {0, {}, false, true});
  EXPECT_EQ(f.st().ents.charge_progress[f.u], 1200);
  run(f, {60});
  EXPECT_EQ(f.st().ents.charge_progress[f.u], 1440);
}

TEST(ChargePass, EachAccumulatorGainsAndNeedsItsOwnUnit) {
  // The Prince at (150000, 200000), its live target straight ahead along +y, range 250,
  // multiplier 200, plain speed column. Gains of one tick from no run-up; the need by law and
  // unit.
  const std::int32_t speed = [] {
    Field f = field();
    return f.st().ents.speed[f.u];
  }();
  const struct {
    const char* name;
    ChargeAccumulator law;
    ChargeRangeUnit unit;
    Tick tick;
    std::int32_t gain;
    std::int32_t need;
  } cases[] = {
      {"permille", ChargeAccumulator::Client16402ProgressPermille, ChargeRangeUnit::Centitiles, {60}, 240, 10000},
      {"permille ladder", ChargeAccumulator::Client16402ProgressPermille, ChargeRangeUnit::Centitiles,
       {30, {}, true}, 120, 10000},
      {"walk length", ChargeAccumulator::WalkDeltaLength, ChargeRangeUnit::Centitiles, {60, {300, 400}}, 500,
       250 * 180},
      {"walk length millitiles", ChargeAccumulator::WalkDeltaLength, ChargeRangeUnit::Millitiles,
       {60, {300, 400}}, 500, 250 * 18},
      {"walk length ladder", ChargeAccumulator::WalkDeltaLength, ChargeRangeUnit::Centitiles,
       {30, {300, 400}, true}, 540, 250 * 180},
      {"walk length of one", ChargeAccumulator::WalkDeltaLength, ChargeRangeUnit::Centitiles, {0, {1, 1}}, 1,
       250 * 180},
      {"toward target", ChargeAccumulator::WalkDeltaTowardTarget, ChargeRangeUnit::Centitiles, {60, {300, 400}},
       400, 250 * 180},
      {"away from target", ChargeAccumulator::WalkDeltaTowardTarget, ChargeRangeUnit::Centitiles,
       {60, {300, -400}}, 0, 250 * 180},
      {"toward target ladder", ChargeAccumulator::WalkDeltaTowardTarget, ChargeRangeUnit::Centitiles,
       {30, {}, true}, 540, 250 * 180},
      {"net move", ChargeAccumulator::NetMoveLength, ChargeRangeUnit::Centitiles, {60, {-600, 800}}, 1000,
       250 * 180},
      {"net move ladder", ChargeAccumulator::NetMoveLength, ChargeRangeUnit::Centitiles, {30, {-600, 800}, true},
       540, 250 * 180},
      {"time moving", ChargeAccumulator::TimeMoving, ChargeRangeUnit::Centitiles, {0, {0, 18}}, 50,
       static_cast<std::int32_t>(std::int64_t{250} * 180 * 50 / speed)},
      {"time standing", ChargeAccumulator::TimeMoving, ChargeRangeUnit::Centitiles, {60}, 0,
       static_cast<std::int32_t>(std::int64_t{250} * 180 * 50 / speed)},
      {"time ladder", ChargeAccumulator::TimeMoving, ChargeRangeUnit::Millitiles, {1, {}, true}, 50,
       static_cast<std::int32_t>(std::int64_t{250} * 18 * 50 / speed)},
  };
  for (const auto& c : cases) {
    Field f = field(250, [&](Calib& k) {
      k.charge_accumulator = c.law;
      k.charge_range_unit = c.unit;
      k.charge_progress_on_stop = ChargeProgressOnStop::Hold;
    });
    const EntityId target = f.b.put(Team::Red, "Knight", {150000, 260000});
    f.st().ents.target[f.u] = target;
    f.st().ents.charge_progress[f.u] = 7;
    run(f, c.tick);
    EXPECT_EQ(f.st().ents.charge_progress[f.u], 7 + c.gain) << c.name;
    EXPECT_EQ(f.st().charge_need(f.u), c.need) << c.name;
  }
}

TEST(ChargePass, TowardTargetAimsAtTheLaneTowerWithoutALiveTarget) {
  // No target: the aim is the crown tower the default pick gives, ahead of a Blue unit.
  Field f = field(250, [](Calib& k) { k.charge_accumulator = ChargeAccumulator::WalkDeltaTowardTarget; });
  BattleState& st = f.st();
  run(f, {60, {0, 500}});
  EXPECT_EQ(st.ents.charge_progress[f.u], 500);  // no tower at all: the whole walk
  auto towered = board([](CardDb& db) { card(db, "Prince").charge->range_raw = 250; },
                       [](Calib& k) { k.charge_accumulator = ChargeAccumulator::WalkDeltaTowardTarget; });
  Field g{std::move(towered), 0};
  g.u = g.b.put(Team::Blue, "Prince", {100000, 200000}).index;
  run(g, {60, {0, 500}});
  const std::int32_t toward = g.st().ents.charge_progress[g.u];
  EXPECT_GT(toward, 0);
  EXPECT_LT(toward, 500);  // the tower is ahead but off to the side
  run(g, {60, {0, -500}});
  EXPECT_EQ(g.st().ents.charge_progress[g.u], 0);  // walking away: no gain, reset
}

TEST(ChargePass, TheRateMeaningDividesTheNeedByTheMultiplier) {
  const struct {
    ChargeMultiplierMeaning meaning;
    ChargeAccumulator law;
    std::int32_t need;
  } cases[] = {
      {ChargeMultiplierMeaning::MovementWhenCharged, ChargeAccumulator::Client16402ProgressPermille, 10000},
      {ChargeMultiplierMeaning::MovementAlways, ChargeAccumulator::Client16402ProgressPermille, 10000},
      {ChargeMultiplierMeaning::AccumulationRate, ChargeAccumulator::Client16402ProgressPermille, 5000},
      {ChargeMultiplierMeaning::AccumulationRate, ChargeAccumulator::WalkDeltaLength, 250 * 180 / 2},
  };
  for (const auto& c : cases) {
    Field f = field(250, [&](Calib& k) {
      k.charge_multiplier_meaning = c.meaning;
      k.charge_accumulator = c.law;
    });
    EXPECT_EQ(f.st().charge_need(f.u), c.need);
  }
  // A multiplier of 400 under the rate meaning: a quarter of the run-up.
  Field f = field(250, [](Calib& k) { k.charge_multiplier_meaning = ChargeMultiplierMeaning::AccumulationRate; },
                  400);
  EXPECT_EQ(f.st().charge_need(f.u), 2500);
  for (int i = 0; i < 10; ++i) run(f, {60});
  EXPECT_FALSE(f.st().ents.charged[f.u]);
  run(f, {60});  // 11 x 240 >= 2500
  EXPECT_TRUE(f.st().ents.charged[f.u]);
}

TEST(ChargePass, TheMultiplierMeaningSetsWhenTheSpeedChanges) {
  const struct {
    ChargeMultiplierMeaning meaning;
    bool charged;
    bool doubled;
  } cases[] = {
      {ChargeMultiplierMeaning::MovementWhenCharged, false, false},
      {ChargeMultiplierMeaning::MovementWhenCharged, true, true},
      {ChargeMultiplierMeaning::MovementAlways, false, true},
      {ChargeMultiplierMeaning::AccumulationRate, true, false},
  };
  for (const auto& c : cases) {
    Field f = field(250, [&](Calib& k) { k.charge_multiplier_meaning = c.meaning; });
    BattleState& st = f.st();
    st.ents.charged[f.u] = c.charged;
    const std::int32_t plain = st.ents.speed[f.u];
    const std::int32_t k = st.calib.speed_to_subtiles_per_tick;
    EXPECT_EQ(st.effective_speed(f.u), c.doubled ? k * (2 * (plain / k)) : plain);
  }
}

TEST(ChargePass, FramePlannedArmsMeasureThePlannedWalk) {
  Field f = field(250);
  f.st().calib.path_search = PathSearch::TraceFittedAstar;
  run(f, {0, {0, 1080}});  // 60 native units
  EXPECT_EQ(f.st().ents.charge_progress[f.u], 240);
  run(f, {60, {0, 1}});  // a walk below two subtiles counts as none
  EXPECT_EQ(f.st().ents.charge_progress[f.u], 0);
}

TEST(ChargePass, AnEvolvedFormThatChargesAfterItsShieldGainsNothingWhileItHolds) {
  auto b = board([](CardDb& db) {
    card(db, "Prince").charge->range_raw = 250;
    card(db, "Prince").evo.emplace().charge_after_shield = true;
  });
  b.clear_towers();
  b.st->cards = combat_test::let_through(*b.st, b.row("Prince"));
  Field f{std::move(b), 0};
  f.u = f.b.put(Team::Blue, "Prince", {150000, 200000}).index;
  BattleState& st = f.st();
  st.ents.shield[f.u] = 100;
  st.ents.charge_progress[f.u] = 500;
  run(f, {60});
  EXPECT_EQ(st.ents.charge_progress[f.u], 0);
  run(f, {60});
  EXPECT_EQ(st.ents.charge_progress[f.u], 0);
  st.ents.shield[f.u] = 0;
  run(f, {60});
  EXPECT_EQ(st.ents.charge_progress[f.u], 240);
}

TEST(ChargePass, UnitsWithoutAChargeAreNeverTouched) {
  Field f = field();
  const std::uint32_t k = f.b.put(Team::Blue, "Knight", {160000, 200000}).index;
  BattleState& st = f.st();
  st.ents.charged[k] = true;
  st.ents.charge_progress[k] = 77;
  run(f, {60});
  EXPECT_TRUE(st.ents.charged[k]);
  EXPECT_EQ(st.ents.charge_progress[k], 77);
}

TEST(ChargePass, AWalkingPrinceChargesInTheMovePhaseAndItsFirstHitIsTheSpecial) {
  // Whole ticks: the move pass asks 60 native units a tick of the Prince (card speed 60), the
  // Move phase charges it on its 42nd walking tick, it then asks twice that, and its first hit
  // on the Knight lands at once for the level-scaled special damage, spending the charge.
  auto b = board([](CardDb& db) {
    card(db, "Prince").charge->range_raw = 250;
    card(db, "Prince").sight_range = 400000;
    card(db, "Knight").hitpoints = 100000;
  });
  b.clear_towers();
  const EntityId p = b.put(Team::Blue, "Prince", {150000, 100000});
  const EntityId k = b.put(Team::Red, "Knight", {150000, 400000});
  BattleState& st = *b.st;
  const std::int32_t full = st.ents.hp[k.index];
  std::vector<std::int32_t> steps;  // the Prince's asked step on each walking tick
  std::optional<std::size_t> charged_on;
  for (int t = 0; t < 300 && st.ents.hp[k.index] == full; ++t) {
    st.tick_once();
    const std::int32_t s = st.scratch.walk_step[p.index];
    if (s > 0) steps.push_back(s);
    if (!charged_on && st.ents.charged[p.index]) charged_on = steps.size();
  }
  ASSERT_TRUE(charged_on.has_value());
  EXPECT_EQ(*charged_on, 42u);
  ASSERT_GT(steps.size(), 43u);
  for (std::size_t i = 0; i < 42; ++i) EXPECT_EQ(steps[i], 60) << i;
  EXPECT_EQ(steps[42], 120);
  EXPECT_EQ(full - st.ents.hp[k.index], scaled_by_level(*b.db, b.row("Prince"), 11, 440));
  EXPECT_FALSE(st.ents.charged[p.index]);
  EXPECT_EQ(st.ents.charge_progress[p.index], 0);
}

// A charged unit placed in reach of a sturdy Knight: the tick of its first hit, the damage of
// its first two hits, and whether it is still charged after the first.
struct Struck {
  std::uint32_t first = 0;
  std::int32_t damage = 0;
  std::int32_t second = 0;
  bool charged_after = false;
};

Struck strike(const char* name, const combat_test::CardEdit& cards, const combat_test::CalibEdit& calib,
              Vec2 at = {150000, 322000}) {
  auto b = board(
      [&](CardDb& db) {
        card(db, "Knight").hitpoints = 100000;
        card(db, "Knight").damage = 0;
        if (cards) cards(db);
      },
      calib);
  b.clear_towers();
  b.st->cards = combat_test::let_through(*b.st, b.row(name));
  const EntityId u = b.put(Team::Blue, name, {150000, 300000});
  const EntityId k = b.put(Team::Red, "Knight", at);
  BattleState& st = *b.st;
  st.ents.charged[u.index] = true;
  Struck out;
  std::int32_t hp = st.ents.hp[k.index];
  for (std::uint32_t t = 0; t < 80 && out.second == 0; ++t) {
    st.tick_once();
    const std::int32_t lost = hp - st.ents.hp[k.index];
    hp = st.ents.hp[k.index];
    if (lost == 0) continue;
    if (out.damage == 0) {
      out.first = t;
      out.damage = lost;
      out.charged_after = st.ents.charged[u.index];
    } else {
      out.second = lost;
    }
  }
  return out;
}

TEST(ChargedHit, TheTimingAndResetLawsDecideWhenTheSpecialLandsAndWhetherItStays) {
  const std::int32_t special = [] {
    auto b = board();
    return scaled_by_level(*b.db, b.row("Prince"), 11, 440);
  }();
  const std::int32_t plain = [] {
    auto b = board();
    return scaled_by_level(*b.db, b.row("Prince"), 11, 220);
  }();
  const struct {
    ChargedHitTiming timing;
    bool reset_on_attack;
    bool at_once;
    bool kept;
  } cases[] = {
      {ChargedHitTiming::FirstAttackPassNoWindup, true, true, false},
      {ChargedHitTiming::FirstAttackPassNoWindup, false, true, false},  // spent by the no-windup hit
      {ChargedHitTiming::AfterLoadTimeWindup, true, false, false},
      {ChargedHitTiming::AfterLoadTimeWindup, false, false, true},
  };
  for (const auto& c : cases) {
    const Struck s = strike("Prince", {}, [&](Calib& k) {
      k.charged_hit_timing = c.timing;
      k.charge_reset_on_attack = c.reset_on_attack;
    });
    EXPECT_EQ(s.first == 0, c.at_once) << s.first;
    EXPECT_EQ(s.damage, special);
    EXPECT_EQ(s.charged_after, c.kept);
    EXPECT_EQ(s.second, c.kept ? special : plain);
  }
}

TEST(ChargedHit, TwiceScaledSpecialDamageFollowsTheUnitsDamage) {
  const Struck s = strike("Prince", {}, [](Calib& k) {
    k.charge_special_level_scaling = ChargeSpecialLevelScaling::TwiceScaledDamage;
  });
  auto b = board();
  const std::int32_t damage = scaled_by_level(*b.db, b.row("Prince"), 11, 220);
  EXPECT_EQ(s.damage, std::int64_t{440} * damage / 220);
}

TEST(ChargedHit, ADarkPrincesChargedHitSplashes) {
  auto b = board([](CardDb& db) { card(db, "Knight").hitpoints = 100000; });
  b.clear_towers();
  const EntityId u = b.put(Team::Blue, "DarkPrince", {150000, 300000});
  const EntityId k1 = b.put(Team::Red, "Knight", {150000, 322000});
  const EntityId k2 = b.put(Team::Red, "Knight", {162000, 326000});
  BattleState& st = *b.st;
  st.ents.charged[u.index] = true;
  const std::int32_t full = st.ents.hp[k1.index];
  st.tick_once();
  const std::int32_t special = scaled_by_level(*b.db, b.row("DarkPrince"), 11, 280);
  EXPECT_EQ(full - st.ents.hp[k1.index], special);
  EXPECT_EQ(full - st.ents.hp[k2.index], special);
  EXPECT_FALSE(st.ents.charged[u.index]);
}

TEST(ChargedHit, AnEvolvedRamKeepsItsChargeThroughItsHits) {
  const Struck s = strike("Prince", [](CardDb& db) { card(db, "Prince").evo.emplace().ram.emplace(); }, {});
  EXPECT_EQ(s.first, 0u);
  EXPECT_TRUE(s.charged_after);
}

}  // namespace move_charge_test
}  // namespace kobrant
