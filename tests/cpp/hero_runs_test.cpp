// The hero runs of the Path arm (dash chains, spins, warps) and of the Move arm (relocations,
// guard charges, dismount hops), each run put on the battle state as its press would leave it.
#include <gtest/gtest.h>

#include <limits>

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "combat_support.hpp"
#include "move/contact.hpp"

namespace kobrant {
namespace hero_runs_test {

using combat_test::Board;
using combat_test::CalibEdit;

// A tile is 18000 subtiles, which is 1000 millitiles at 18 subtiles each. The `* 18` and `/ 18` in
// these tests convert between the two.
constexpr std::int32_t kTile = 18000;  // subtiles
const Vec2 kAt{166500, 150012};
const char* const kHero = "Valkyrie";

// A buff row that only hastes, so putting it on never stuns.
BuffRow haste(const CardDb& db) {
  // Takes the first buff row that raises speed without lowering hit speed, and falls back to row 0
  // if no row matches.
  for (std::size_t i = 0; i < db.buffs.size(); ++i)
    if (db.buffs[i].speed_pct > 0 && db.buffs[i].hit_speed_pct >= 0) return static_cast<BuffRow>(i);
  return 0;
}

// The hero card carries the ability under test; foes and bystanders are Knights.
Board with_ability(const std::function<AbilityEffect(const CardDb&)>& effect, const CalibEdit& calib = {},
                   const combat_test::CardEdit& cards = {}) {
  // The edit sets the hero card's ability first and then applies any further card edits, so those
  // edits can override fields of the hero card.
  Board b = combat_test::board(
      [&](CardDb& db) {
        AbilityDef a;
        a.effect = effect(db);
        combat_test::card(db, kHero).ability = a;
        if (cards) cards(db);
      },
      calib);
  // The battle refuses the ability's card until every pass it needs runs; these tests run them.
  b.st->cards = combat_test::let_through(*b.st, b.row(kHero));
  // Clearing the towers keeps them out of targeting and bodies in these tests.
  b.clear_towers();
  return b;
}

bool holds_buff(const BattleState& st, std::uint32_t u, BuffRow row) {
  // Buff ids are stored as the row + 1, so a slot id of 0 never matches a row.
  for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k)
    if (st.ents.buffs[u * kBuffSlotsPerUnit + k].id == row + 1) return true;
  return false;
}

// --- dash chains ------------------------------------------------------------------------------

effect::DashChain chain_def() {
  // The second range is 4 tiles and the radius 5, so the default 3-tile gap is in dash range and a
  // 6-tile gap is out of it.
  effect::DashChain c;
  c.radius = 5 * kTile;
  c.second_range = 4 * kTile;
  c.count = 3;
  c.immune_ms = 1000;
  return c;
}

struct Chain {
  Board b;
  EntityId champ;
  EntityId foe;
  ChainRun& run() { return b.st->chains.at(0); }
};

// The foe is gap subtiles straight ahead in y. The run starts at tick 100 in Seek with mark 0, no
// target and two dashes left.
Chain chain(const CalibEdit& calib = {}, std::int32_t gap = 3 * kTile, const combat_test::CardEdit& cards = {}) {
  Chain c{with_ability([](const CardDb&) { return AbilityEffect{chain_def()}; }, calib, cards), {}, {}};
  c.champ = c.b.put(Team::Blue, kHero, kAt);
  c.foe = c.b.put(Team::Red, "Knight", {kAt.x, kAt.y + gap});
  c.b.st->tick = 100;
  c.b.st->chains.push_back(ChainRun{c.champ, ChainPhase::Seek, 0, std::nullopt, {}, 2, std::nullopt});
  return c;
}

void step_chain(BattleState& st) {
  // chain_pass appends the ids of champions whose chains end, so clearing the list first leaves
  // only this tick's ends in it.
  st.scratch.chain_ended.clear();
  st.chain_pass();
  ++st.tick;
}

TEST(HeroRunsChain, SeekFollowsThePendingArm) {
  struct Case {
    const char* name;
    DashChainPending arm;
    bool own_target;
    std::int32_t gap;
    std::optional<ChainPhase> phase;  // none: still seeking
  };
  // ClientRunToCurrentTarget dashes only if the champion's own target is within reach.
  // WaitForGroundCharacter finds the foe by itself and aims first. Either way a 6-tile gap keeps
  // the run seeking. A run that moves on marks tick 100 and sets the foe as both the run's target
  // and the champion's.
  const Case cases[] = {
      {"run to current target within dash range", DashChainPending::ClientRunToCurrentTarget, true, 3 * kTile,
       ChainPhase::Dash},
      {"run to current target needs its own target", DashChainPending::ClientRunToCurrentTarget, false, 3 * kTile,
       std::nullopt},
      {"run to current target out of reach", DashChainPending::ClientRunToCurrentTarget, true, 6 * kTile,
       std::nullopt},
      {"wait for a ground unit aims first", DashChainPending::WaitForGroundCharacter, false, 3 * kTile,
       ChainPhase::Aim},
      {"wait for a ground unit out of reach", DashChainPending::WaitForGroundCharacter, false, 6 * kTile,
       std::nullopt},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Chain c = chain([&](Calib& cal) { cal.dash_chain_pending = k.arm; }, k.gap);
    BattleState& st = *c.b.st;
    if (k.own_target) st.ents.target[c.champ.index] = c.foe;
    st.chain_pass();
    if (!k.phase) {
      EXPECT_EQ(c.run().phase, ChainPhase::Seek);
      continue;
    }
    EXPECT_EQ(c.run().phase, *k.phase);
    EXPECT_EQ(c.run().mark, 100u);
    EXPECT_EQ(c.run().target, c.foe);
    EXPECT_EQ(st.ents.target[c.champ.index], c.foe);
  }
}

// A phase marked on tick 100 holds through the pass on 100 and moves to Dash on the pass at 101,
// which also re-marks the run at 101.
TEST(HeroRunsChain, AimAndPoiseLastOneTickEach) {
  for (const ChainPhase phase : {ChainPhase::Aim, ChainPhase::Poise}) {
    Chain c = chain();
    BattleState& st = *c.b.st;
    c.run().phase = phase;
    c.run().mark = 100;
    c.run().target = c.foe;
    step_chain(st);  // the tick it began
    EXPECT_EQ(c.run().phase, phase);
    step_chain(st);
    EXPECT_EQ(c.run().phase, ChainPhase::Dash);
    EXPECT_EQ(c.run().mark, 101u);
  }
}

// The dash was marked at 95 and its target has been removed. The pass at 100 lands the run marked
// at 99, one tick back, and clears the champion's target. At 101, which is 99 + 2, it poises on
// the other Knight 2 tiles away.
TEST(HeroRunsChain, ATargetLostMidDashLandsATickBackAndPoisesTwoTicksAfter) {
  Chain c = chain();
  BattleState& st = *c.b.st;
  const EntityId next = c.b.put(Team::Red, "Knight", {kAt.x, kAt.y + 2 * kTile});
  c.run().phase = ChainPhase::Dash;
  c.run().mark = 95;
  c.run().target = c.foe;
  c.run().hit = {};
  st.ents.remove(c.foe);
  step_chain(st);  // tick 100: landed, marked 99
  EXPECT_EQ(c.run().phase, ChainPhase::Landed);
  EXPECT_EQ(c.run().mark, 99u);
  EXPECT_FALSE(st.ents.target[c.champ.index].has_value());
  step_chain(st);  // tick 101 = mark + 2
  EXPECT_EQ(c.run().phase, ChainPhase::Poise);
  EXPECT_EQ(c.run().mark, 101u);
  EXPECT_EQ(c.run().target, next);
}

// Landed at tick 100 with no dash left, the run survives the passes at 100 and 101 and ends at
// 102. Ending reports the champion in chain_ended, blocks retargeting for 2 ticks and restarts the
// attack from the card's load time of 700.
TEST(HeroRunsChain, AChainWithNoDashLeftEndsOnItsLandingsSecondTick) {
  Chain c = chain({}, 3 * kTile, [](CardDb& db) { combat_test::card(db, kHero).load_time_ms = 700; });
  BattleState& st = *c.b.st;
  const std::uint32_t u = c.champ.index;
  c.run().phase = ChainPhase::Landed;
  c.run().mark = 100;
  c.run().left = 0;
  st.ents.target[u] = c.foe;
  st.ents.attack_phase[u] = AttackPhase::Windup;
  st.ents.attack_ms[u] = 300;
  st.ents.target_locked[u] = true;
  step_chain(st);
  step_chain(st);
  ASSERT_EQ(st.chains.size(), 1u);
  step_chain(st);  // tick 102
  EXPECT_TRUE(st.chains.empty());
  EXPECT_EQ(st.scratch.chain_ended, std::vector<EntityId>{c.champ});
  // The shipped ends: no target for two ticks, the attack cycle from its load.
  EXPECT_FALSE(st.ents.target[u].has_value());
  EXPECT_FALSE(st.ents.target_locked[u]);
  EXPECT_EQ(st.ents.retarget_wait[u], 2);
  EXPECT_EQ(st.ents.attack_phase[u], AttackPhase::Idle);
  EXPECT_EQ(st.ents.attack_ms[u], 0);
  EXPECT_EQ(st.ents.attack_load_ms[u], 700);
}

TEST(HeroRunsChain, TheEndArmsOfTheLegacyCalibrationLeaveTheChampionAlone) {
  // Under these arms the run, landed at 98, ends on the pass at tick 100 and leaves the champion's
  // target, retarget wait, windup and attack_ms as they were.
  Chain c = chain([](Calib& cal) {
    cal.dash_chain_end = DashChainEnd::KeepLastTarget;
    cal.dash_chain_attack_cycle = DashChainAttackCycle::Kept;
  });
  BattleState& st = *c.b.st;
  const std::uint32_t u = c.champ.index;
  c.run().phase = ChainPhase::Landed;
  c.run().mark = 98;
  c.run().left = 0;
  st.ents.target[u] = c.foe;
  st.ents.attack_phase[u] = AttackPhase::Windup;
  st.ents.attack_ms[u] = 300;
  step_chain(st);
  EXPECT_TRUE(st.chains.empty());
  EXPECT_EQ(st.ents.target[u], c.foe);
  EXPECT_EQ(st.ents.retarget_wait[u], 0);
  EXPECT_EQ(st.ents.attack_phase[u], AttackPhase::Windup);
  EXPECT_EQ(st.ents.attack_ms[u], 300);
}

// Immunity starts only when the run leaves Seek for Dash, and it lasts while the chain runs. When
// the chain ends at 102 it becomes an end tick: 102 + 1000 / 50 = 122, taking chain_def's
// immune_ms.
TEST(HeroRunsChain, WholeChainImmunityCoversTheChainAndItsImmuneTime) {
  Chain c = chain([](Calib& cal) { cal.dash_chain_immunity = DashChainImmunity::Client15535WholeChain; });
  BattleState& st = *c.b.st;
  const std::uint32_t u = c.champ.index;
  step_chain(st);  // Seek: not yet immune
  EXPECT_EQ(st.ents.dash_immune_until[u], 0u);
  st.ents.target[u] = c.foe;
  step_chain(st);  // goes to Dash
  EXPECT_EQ(st.ents.dash_immune_until[u], std::numeric_limits<std::uint32_t>::max());
  c.run().phase = ChainPhase::Landed;
  c.run().left = 0;
  c.run().mark = 90;
  step_chain(st);  // tick 102: ends
  EXPECT_TRUE(st.chains.empty());
  EXPECT_EQ(st.ents.dash_immune_until[u], 102u + 1000 / 50);
}

TEST(HeroRunsChain, ANumericCooldownRechargesTheButtonFromTheChainsEnd) {
  struct Case {
    std::optional<std::int32_t> ms;
    std::uint32_t recharge_at;
  };
  // A cooldown that is not set leaves recharge_at at 0. 5000 ms is 100 ticks from the end at 100.
  // 20 ms, less than a tick, still adds one tick.
  const Case cases[] = {{std::nullopt, 0}, {5000, 100 + 100}, {20, 100 + 1}};
  for (const Case& k : cases) {
    Chain c = chain([&](Calib& cal) { cal.dash_chain_cooldown_ms = k.ms; });
    BattleState& st = *c.b.st;
    st.hero_units.push_back(HeroUnit{c.champ, true});
    c.run().phase = ChainPhase::Landed;
    c.run().left = 0;
    c.run().mark = 90;
    st.chain_pass();
    EXPECT_TRUE(st.chains.empty());
    EXPECT_EQ(st.hero_units[0].recharge_at, k.recharge_at);
  }
}

// Two runs stay untouched. One is on an Archer and one is on the red Knight, and neither card
// carries the dash chain. Only the run of the removed champion is dropped.
TEST(HeroRunsChain, RunsOfDeadChampionsGoAndRunsOfOtherAbilitiesStay) {
  Chain c = chain();
  BattleState& st = *c.b.st;
  const EntityId other = c.b.put(Team::Blue, "Archer", {kAt.x + kTile, kAt.y});
  st.chains.push_back(ChainRun{other, ChainPhase::Landed, 0, std::nullopt, {}, 0, std::nullopt});
  st.chains.push_back(ChainRun{c.foe, ChainPhase::Seek, 0, std::nullopt, {}, 0, std::nullopt});
  st.ents.remove(c.champ);
  st.chain_pass();
  ASSERT_EQ(st.chains.size(), 2u);
  EXPECT_EQ(st.chains[0].id, other);
  EXPECT_EQ(st.chains[0].phase, ChainPhase::Landed);
  EXPECT_EQ(st.chains[1].id, c.foe);
}

// --- spins ------------------------------------------------------------------------------------

struct Spin {
  Board b;
  EntityId hero;
  BuffRow pending_buff;
  BuffRow chain_buff;
  SpinRun& run() { return b.st->spins.at(0); }
};

// All three buffs use the same haste row, so pending_buff and chain_buff are the same row. The run
// is pressed at tick 100.
Spin spin(const CalibEdit& calib = {}) {
  Spin s{with_ability(
             [](const CardDb& db) {
               effect::SpinChain e;
               e.radius = 3 * kTile;
               e.count = 4;
               e.pending_delay_ms = 200;
               e.pending_buff = {haste(db), 1000};
               e.chain_buff = {haste(db), 3000};
               e.guard_buff = {haste(db), 3000};
               return AbilityEffect{e};
             },
             calib),
         {}, 0, 0};
  s.pending_buff = haste(*s.b.db);
  s.chain_buff = s.pending_buff;
  s.hero = s.b.put(Team::Blue, kHero, kAt);
  s.b.st->tick = 100;
  s.b.st->spins.push_back(SpinRun{s.hero, 100});
  return s;
}

// pending_delay_ms 200 is 4 ticks, so the passes at 100 to 103 leave the run not pending and the
// pass at 104 sets the flag and the pending buff.
TEST(HeroRunsSpin, ThePendingBuffComesAfterThePendingTime) {
  Spin s = spin();
  BattleState& st = *s.b.st;
  for (std::uint32_t t = 100; t < 104; ++t) {
    st.tick = t;
    st.spin_seek();
    EXPECT_FALSE(s.run().pending) << t;
  }
  st.tick = 104;
  st.spin_seek();
  EXPECT_TRUE(s.run().pending);
  EXPECT_TRUE(holds_buff(st, s.hero.index, s.pending_buff));
}

TEST(HeroRunsSpin, TheSpinBeginsOnThePressTickOrTheNextByItsArm) {
  struct Case {
    SpinBegin arm;
    std::uint32_t began;
  };
  for (const Case& k : {Case{SpinBegin::PressTick, 100}, Case{SpinBegin::Client15535NextTick, 101}}) {
    Spin s = spin([&](Calib& cal) { cal.spin_begin = k.arm; });
    BattleState& st = *s.b.st;
    const EntityId foe = s.b.put(Team::Red, "Knight", {kAt.x, kAt.y + 2 * kTile});
    st.ents.attack_phase[s.hero.index] = AttackPhase::Windup;
    st.ents.target_locked[s.hero.index] = true;
    // The loop stops at tick 110 if the spin never begins. That keeps a failing arm from looping
    // forever.
    while (!s.run().began && st.tick < 110) {
      st.spin_seek();
      ++st.tick;
    }
    EXPECT_EQ(s.run().began, k.began);
    EXPECT_TRUE(s.run().chaining);
    EXPECT_EQ(s.run().target, foe);
    EXPECT_EQ(s.run().left, 4);
    EXPECT_EQ(st.ents.target[s.hero.index], foe);
    EXPECT_FALSE(st.ents.target_locked[s.hero.index]);
    EXPECT_EQ(st.ents.attack_phase[s.hero.index], AttackPhase::Idle);
  }
}

TEST(HeroRunsSpin, ALostTargetIsReplacedOrTheChainingStops) {
  struct Case {
    const char* name;
    std::int32_t left;
    bool another;
    bool chaining;
  };
  // A removed target is replaced only when a foe is within the 3-tile radius and the run still has
  // count left. Otherwise chaining stops, both targets clear and the chain buff is removed.
  const Case cases[] = {{"the next victim", 2, true, true},
                        {"no victim near", 2, false, false},
                        {"no count left", 0, true, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Spin s = spin();
    BattleState& st = *s.b.st;
    const std::uint32_t u = s.hero.index;
    const EntityId gone = s.b.put(Team::Red, "Knight", {kAt.x, kAt.y + kTile});
    std::optional<EntityId> next;
    if (k.another) next = s.b.put(Team::Red, "Knight", {kAt.x, kAt.y + 2 * kTile});
    s.run() = SpinRun{s.hero, 90, true, 95, true, gone, {gone}, k.left, 0};
    st.ents.buffs[u * kBuffSlotsPerUnit] = BuffSlot{static_cast<std::uint16_t>(s.chain_buff + 1), 1000};
    st.ents.remove(gone);
    st.spin_seek();
    EXPECT_EQ(s.run().chaining, k.chaining);
    if (k.chaining) {
      EXPECT_EQ(s.run().target, next);
      EXPECT_EQ(st.ents.target[u], next);
    } else {
      EXPECT_FALSE(s.run().target.has_value());
      EXPECT_FALSE(st.ents.target[u].has_value());
      EXPECT_FALSE(holds_buff(st, u, s.chain_buff));
    }
  }
}

TEST(HeroRunsSpin, ASpinShorterThanItsPeriodDealsNoBlowAndEndsAtOnce) {
  struct Case {
    const char* name;
    std::int32_t spin_ms;  // the period is 1000
    bool begun;
    bool ends;
  };
  // every_ms is 1000. A spin_ms under it gives no blow, so the run ends on its first pass, drops
  // the held attack and the haste, and idles the attack. A spin that never began keeps the hero's
  // target, and a begun one clears it. A spin_ms of 1000 allows one blow, so the run goes on
  // holding the attack on the foe.
  const Case cases[] = {{"just pressed, no blow", 999, false, true},
                        {"begun, no blow", 500, true, true},
                        {"begun, one blow", 1000, true, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Board b = with_ability([&](const CardDb& db) {
      effect::SpinChain e;
      e.radius = 3 * kTile;
      e.count = 4;
      e.every_ms = 1000;
      e.spin_ms = k.spin_ms;
      e.pending_buff = {haste(db), 1000};
      e.chain_buff = {haste(db), 3000};
      e.guard_buff = {haste(db), 3000};
      return AbilityEffect{e};
    });
    BattleState& st = *b.st;
    st.tick = 100;
    const EntityId hero = b.put(Team::Blue, kHero, kAt);
    const EntityId foe = b.put(Team::Red, "Knight", {kAt.x, kAt.y + 2 * kTile});
    const std::uint32_t u = hero.index;
    st.ents.target[u] = foe;
    if (k.begun) {
      st.spins.push_back(SpinRun{hero, 90, true, 95, true, foe, {}, 4, 0});
      st.ents.buffs[u * kBuffSlotsPerUnit] = BuffSlot{static_cast<std::uint16_t>(haste(*b.db) + 1), 1000};
      st.ents.attack_phase[u] = AttackPhase::Windup;
      st.ents.attack_ms[u] = 300;
    } else {
      st.spins.push_back(SpinRun{hero, 100});
    }
    st.spin_seek();
    EXPECT_EQ(st.spins.empty(), k.ends);
    if (k.ends) {
      EXPECT_FALSE(st.run_holds_attack(u));
      EXPECT_FALSE(holds_buff(st, u, haste(*b.db)));
      // A spin that never began leaves its hero's target alone.
      EXPECT_EQ(st.ents.target[u].has_value(), !k.begun);
      EXPECT_EQ(st.ents.attack_phase[u], AttackPhase::Idle);
    } else {
      EXPECT_TRUE(st.run_holds_attack(u));
      EXPECT_EQ(st.ents.target[u], foe);
    }
  }
}

// --- warps ------------------------------------------------------------------------------------

struct Warp {
  Board b;
  EntityId hero;
  EntityId foe;
  BuffRow strike;
  WarpRun& run() { return b.st->warps.runs.at(0); }
};

// The foe stands 4 tiles ahead, and the run is made at tick 100 with the foe as its target.
Warp warp(const CalibEdit& calib = {}) {
  Warp w{with_ability(
             [](const CardDb& db) {
               effect::Warp e;
               e.speed = 500;
               e.accel = 100;
               e.strike = {haste(db), 800};
               return AbilityEffect{e};
             },
             calib),
         {}, {}, 0};
  w.strike = haste(*w.b.db);
  w.hero = w.b.put(Team::Blue, kHero, kAt);
  w.foe = w.b.put(Team::Red, "Knight", {kAt.x, kAt.y + 4 * kTile});
  w.b.st->tick = 100;
  w.b.st->warps.runs.push_back(WarpRun{w.hero, w.foe, 100});
  return w;
}

TEST(HeroRunsWarp, TheStepStartsAt343AndClimbsToItsLimitThenSwings) {
  Warp w = warp();
  BattleState& st = *w.b.st;
  std::vector<std::pair<std::int32_t, std::uint32_t>> seen;
  for (int i = 0; i < 6; ++i) {
    st.warp_pass();
    seen.emplace_back(w.run().step, w.run().moves);
    ++st.tick;
  }
  // The pass on the made tick takes no step. The step then starts at 343, climbs by accel 100 to
  // 543, and from there alternates between 443 and 543 while the move count keeps rising.
  const std::vector<std::pair<std::int32_t, std::uint32_t>> want{{0, 0},   {343, 1}, {443, 2},
                                                                  {543, 3}, {443, 4}, {543, 5}};
  EXPECT_EQ(seen, want);
  EXPECT_FALSE(holds_buff(st, w.hero.index, w.strike));
}

TEST(HeroRunsWarp, TheFirstStepHidesTheHeroUnderItsArm) {
  // Under Client15535FirstStep, the first step (tick 101) also puts the strike buff on the hero.
  // Under the default arm the previous test shows no buff.
  Warp w = warp([](Calib& cal) { cal.warp_hiding = WarpHiding::Client15535FirstStep; });
  BattleState& st = *w.b.st;
  st.tick = 101;
  st.warp_pass();
  EXPECT_EQ(w.run().step, 343);
  EXPECT_TRUE(holds_buff(st, w.hero.index, w.strike));
}

// One pass ends both runs. The hero's run loses its target when the foe is removed, and the second
// run is built with its last field set. The hero's own target is cleared too.
TEST(HeroRunsWarp, RunsEndWithTheirHeroTheirArrivalOrTheirTarget) {
  Warp w = warp();
  BattleState& st = *w.b.st;
  const EntityId other = w.b.put(Team::Blue, "Knight", {kAt.x + kTile, kAt.y});
  st.warps.runs.push_back(WarpRun{other, w.hero, 100, 0, 0, true});
  st.ents.target[w.hero.index] = w.foe;
  st.ents.remove(w.foe);
  st.tick = 101;
  st.warp_pass();
  EXPECT_TRUE(st.warps.runs.empty());
  EXPECT_FALSE(st.ents.target[w.hero.index].has_value());
}

// --- relocations ------------------------------------------------------------------------------

TEST(HeroRunsMagic, AHeroIsPutAheadOnlyOnTheExactTick) {
  struct Case {
    const char* name;
    Team team;
    AbilityEffect effect;
    std::int32_t dy;  // subtiles, on tick 110
  };
  effect::WarpBack back;
  back.warp_delay_ms = 500;
  back.warp_y = 2000;
  effect::DecoyWarp decoy;
  decoy.warp_delay_ms = 500;
  decoy.warp_y = -1000;
  // warp_delay_ms 500 lands the move on tick 110. warp_y is in millitiles and is multiplied by 18,
  // forward for Blue and backward for Red. The move clears the target, the lock, the route and the
  // segment direction but keeps the run.
  const Case cases[] = {{"warp back, blue", Team::Blue, back, 2000 * 18},
                        {"warp back, red", Team::Red, back, -2000 * 18},
                        {"decoy warp, blue", Team::Blue, decoy, -1000 * 18}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Board b = with_ability([&](const CardDb&) { return k.effect; });
    BattleState& st = *b.st;
    const EntityId hero = b.put(k.team, kHero, kAt);
    const EntityId foe = b.put(k.team == Team::Blue ? Team::Red : Team::Blue, "Knight", {kAt.x, kAt.y + kTile});
    const std::uint32_t u = hero.index;
    st.ents.target[u] = foe;
    st.ents.target_locked[u] = true;
    st.ents.route[u].push_back(Vec2{kAt.x, kAt.y + kTile});
    st.ents.route_goal[u] = Vec2{kAt.x, kAt.y + kTile};
    st.ents.seg_dir[u] = Vec2{0, 256};
    st.warps.magic.push_back(MagicRun{hero, k.team, b.row(kHero), 100});
    // Each tick from 100 to 114 gets a pass, which checks that nothing moves before 110 and that
    // the move happens only once after it.
    for (std::uint32_t t = 100; t < 115; ++t) {
      st.tick = t;
      st.magic_relocations();
      const bool moved = st.ents.pos[u] != kAt;
      EXPECT_EQ(moved, t >= 110) << t;
    }
    EXPECT_EQ(st.ents.pos[u], (Vec2{kAt.x, kAt.y + k.dy}));
    EXPECT_FALSE(st.ents.target[u].has_value());
    EXPECT_FALSE(st.ents.target_locked[u]);
    EXPECT_TRUE(st.ents.route[u].empty());
    EXPECT_FALSE(st.ents.route_goal[u].has_value());
    EXPECT_EQ(st.ents.seg_dir[u], Vec2{});
    EXPECT_EQ(st.warps.magic.size(), 1u);
  }
}

TEST(HeroRunsMagic, ADeadHeroIsNotMoved) {
  effect::WarpBack back;
  back.warp_y = 2000;
  Board b = with_ability([&](const CardDb&) { return AbilityEffect{back}; });
  BattleState& st = *b.st;
  const EntityId hero = b.put(Team::Blue, kHero, kAt);
  st.warps.magic.push_back(MagicRun{hero, Team::Blue, b.row(kHero), 100});
  st.ents.remove(hero);
  st.tick = 100;
  st.magic_relocations();
  EXPECT_EQ(st.ents.pos[hero.index], kAt);
}

// --- guard charges ----------------------------------------------------------------------------

effect::Guard guard_def() {
  // The push radius of 2 tiles decides who is struck around each step, and the push of 3 tiles
  // decides how far they go.
  effect::Guard g;
  g.push_radius = 2 * kTile;
  g.push = 3 * kTile;
  g.push_damage = 100;
  return g;
}

struct Guard {
  Board b;
  EntityId guard;
  Vec2 from;
  GuardRun& run() { return b.st->warps.guards.at(0); }
};

Guard guard(const CalibEdit& calib = {}, Team team = Team::Blue, const combat_test::CardEdit& cards = {}) {
  // Blue charges from low y and Red from high y. The run is made and born at tick 100, at level
  // 11.
  const Vec2 from = team == Team::Blue ? Vec2{kAt.x, 60000} : Vec2{kAt.x, 500000};
  Guard g{with_ability([](const CardDb&) { return AbilityEffect{guard_def()}; }, calib, cards), {}, from};
  g.guard = g.b.put(team, kHero, g.from);
  g.b.st->tick = 100;
  GuardRun r;
  r.team = team;
  r.card = g.b.row(kHero);
  r.level = 11;
  r.made = 100;
  r.from = g.from;
  r.guard = g.guard;
  r.born = 100;
  g.b.st->warps.guards.push_back(r);
  return g;
}

TEST(HeroRunsGuard, TheChargeWaitsSevenTicksThenMovesTheRescaledStep) {
  Guard g = guard();
  BattleState& st = *g.b.st;
  const std::uint32_t u = g.guard.index;
  // On ticks 100 to 106 the guard stays put and is stunned for at least two ticks each pass.
  for (std::uint32_t t = 100; t < 107; ++t) {
    st.tick = t;
    st.guard_moves();
    EXPECT_EQ(st.ents.pos[u], g.from) << t;
    EXPECT_GE(st.ents.stun_ms[u], 2 * st.calib.tick_ms);
  }
  st.tick = 107;
  st.guard_moves();
  // (4302, 55494) ahead: 7164 along the line, truncated per axis.
  const std::int64_t d = isqrt(std::int64_t{4302} * 4302 + std::int64_t{55494} * 55494);
  EXPECT_EQ(st.ents.pos[u], (Vec2{g.from.x + static_cast<std::int32_t>(4302 * 7164 / d),
                                  g.from.y + static_cast<std::int32_t>(55494 * 7164 / d)}));
  EXPECT_FALSE(g.run().arrived.has_value());
  // The end is taken at once from below 7165.
  for (std::uint32_t t = 108; !g.run().arrived && t < 130; ++t) {
    st.tick = t;
    st.guard_moves();
  }
  ASSERT_TRUE(g.run().arrived.has_value());
  EXPECT_EQ(st.ents.pos[u], (Vec2{g.from.x + 4302, g.from.y + 55494}));
  EXPECT_EQ(*g.run().arrived, 114u);
}

TEST(HeroRunsGuard, AnArrivedGuardHoldsTwoTicksAndIsReleasedFromItsLoad) {
  Guard g = guard();
  BattleState& st = *g.b.st;
  const std::uint32_t u = g.guard.index;
  g.run().arrived = 120;
  st.ents.attack_ms[u] = 400;
  // An arrival at 120 stuns the guard one tick on 120 and again on 121. The stun is cleared before
  // each pass so each check sees only that pass. At 122 the run is dropped and the attack restarts
  // from the card's load time.
  for (std::uint32_t t : {120u, 121u}) {
    st.tick = t;
    st.ents.stun_ms[u] = 0;
    st.guard_moves();
    EXPECT_EQ(st.ents.stun_ms[u], st.calib.tick_ms);
    ASSERT_EQ(st.warps.guards.size(), 1u);
  }
  st.tick = 122;
  st.guard_moves();
  EXPECT_TRUE(st.warps.guards.empty());
  EXPECT_EQ(st.ents.attack_ms[u], 0);
  EXPECT_EQ(st.ents.attack_load_ms[u], std::max(g.b.db->card(st.ents.card[u]).load_time_ms, 0));
}

TEST(HeroRunsGuard, TheSubstepArmWalksTwoPiecesATickToTheAim) {
  Guard g = guard([](Calib& cal) { cal.guard_charge_step = GuardChargeStep::Client15535SubstepsToAim; });
  BattleState& st = *g.b.st;
  const std::uint32_t u = g.guard.index;
  st.tick = 107;
  st.guard_moves();
  const Vec2 moved = st.ents.pos[u];
  // Under this arm every position is a whole millitile, and a tick moves about 400 millitiles.
  EXPECT_EQ(moved.x % 18, 0);
  EXPECT_EQ(moved.y % 18, 0);
  const std::int64_t step = isqrt(dist2(Vec2{g.from.x / 18, g.from.y / 18}, Vec2{moved.x / 18, moved.y / 18}));
  EXPECT_GE(step, 398);
  EXPECT_LE(step, 401);
  for (std::uint32_t t = 108; !g.run().arrived && t < 140; ++t) {
    st.tick = t;
    st.guard_moves();
  }
  ASSERT_TRUE(g.run().arrived.has_value());
  const Vec2 aim{(g.from.x + 4500) / 18, (g.from.y + 58500) / 18};
  EXPECT_LT(dist2(aim, Vec2{st.ents.pos[u].x / 18, st.ents.pos[u].y / 18}), 251 * 251);
  // Seven ticks of 400 and one piece of 250 along the line: the aim is then in reach.
  EXPECT_EQ(*g.run().arrived, 114u);
  EXPECT_EQ(st.ents.pos[u], (Vec2{g.from.x + 4158, g.from.y + 54624}));
}

TEST(HeroRunsGuard, EachEnemyIsStruckOnceAndPushedFromInsideTheHitRadius) {
  // The foe straight ahead of the guard's first step: a Knight, or a flier, which the charge
  // strikes only while something holds it to the ground.
  const struct {
    const char* foe;
    std::int32_t grounded_ms;
    bool struck;
  } cases[] = {{"Knight", 0, true}, {"Minions", 0, false}, {"Minions", 500, true}};
  // The foe is 1 tile past the first step, inside the 2-tile push radius, and the ally is half a
  // tile past it. Only the foe may be struck or pushed. A Minions flier is struck only while
  // grounded_ms holds it down. A struck foe takes 100 times the level-11 multiplier as a
  // percentage, and it goes into the run's hit list, so the next pass does not hit it again.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.foe << " grounded " << c.grounded_ms);
    Guard g = guard();
    BattleState& st = *g.b.st;
    const std::uint32_t u = g.guard.index;
    // Straight ahead of the guard's first step, and an ally beside it.
    const Vec2 first = {g.from.x + 555, g.from.y + 7143};
    const EntityId foe = g.b.put(Team::Red, c.foe, {first.x, first.y + kTile});
    const EntityId ally = g.b.put(Team::Blue, "Knight", {first.x, first.y + kTile / 2});
    ASSERT_EQ(st.ents.flying[foe.index] != 0, c.foe != std::string("Knight"));
    st.ents.grounded_ms[foe.index] = c.grounded_ms;
    st.tick = 107;
    st.guard_moves();
    ASSERT_NE(st.ents.pos[u], g.from);
    const auto pct = level_multiplier(*g.b.db, g.b.row(kHero), 11);
    ASSERT_TRUE(pct.has_value());
    EXPECT_FALSE(st.ents.push_active[ally.index]);
    if (!c.struck) {
      EXPECT_TRUE(st.dmg.hits.empty());
      EXPECT_TRUE(g.run().hit.empty());
      EXPECT_FALSE(st.ents.push_active[foe.index]);
      continue;
    }
    ASSERT_EQ(st.dmg.hits.size(), 1u);
    EXPECT_EQ(st.dmg.hits[0], (Hit{foe, 100 * *pct / 100}));
    EXPECT_EQ(g.run().hit, std::vector<EntityId>{foe});
    EXPECT_TRUE(st.ents.push_active[foe.index]);
    st.tick = 108;
    st.guard_moves();
    EXPECT_EQ(st.dmg.hits.size(), 1u);
  }
}

TEST(HeroRunsGuard, ARedChargeRunsTheOtherWay) {
  // With team Red the charge runs from high y toward lower x and y and lands at the mirror offset.
  Guard g = guard({}, Team::Red);
  BattleState& st = *g.b.st;
  for (std::uint32_t t = 107; !g.run().arrived && t < 130; ++t) {
    st.tick = t;
    st.guard_moves();
  }
  ASSERT_TRUE(g.run().arrived.has_value());
  EXPECT_EQ(st.ents.pos[g.guard.index], (Vec2{g.from.x - 4302, g.from.y - 55494}));
}

// A run whose guard is gone is dropped; one that has no guard yet waits as it is.
TEST(HeroRunsGuard, ARunWhoseGuardIsGoneIsDroppedAndOneWithoutAGuardWaits) {
  Guard g = guard();
  BattleState& st = *g.b.st;
  // The copied run has no guard yet. After the guard is removed, only the copy remains, unchanged.
  GuardRun waiting = g.run();
  waiting.guard = std::nullopt;
  st.warps.guards.push_back(waiting);
  st.ents.remove(g.guard);
  st.tick = 107;
  st.guard_moves();
  ASSERT_EQ(st.warps.guards.size(), 1u);
  EXPECT_FALSE(st.warps.guards[0].guard.has_value());
  EXPECT_FALSE(st.warps.guards[0].arrived.has_value());
}

TEST(HeroRunsGuard, AReleasedGuardLoadsFromItsCardsLoadTime) {
  Guard g = guard({}, Team::Blue, [](CardDb& db) { combat_test::card(db, kHero).load_time_ms = 700; });
  BattleState& st = *g.b.st;
  g.run().arrived = 120;
  st.tick = 122;
  st.guard_moves();
  EXPECT_TRUE(st.warps.guards.empty());
  EXPECT_EQ(st.ents.attack_load_ms[g.guard.index], 700);
}

// Foes about the guard's first step: one just past the hit radius but touching it with its own
// radius is struck and not pushed; nearer ones are pushed the harder the nearer; a foe already on
// a stronger ladder keeps it.
TEST(HeroRunsGuard, TheChargeReachesByTheFoesRadiusAndPushesByDistance) {
  Guard g = guard();
  BattleState& st = *g.b.st;
  // This is the first step's end point, 7164 along (4302, 55494), as in the charge test.
  const Vec2 first = {g.from.x + 553, g.from.y + 7142};  // 7164 along (4302, 55494)
  const effect::Guard def = guard_def();
  const EntityId edge = g.b.put(Team::Red, "Knight", first);
  // The edge foe stands one subtile inside push_radius plus its own radius, so it is struck but
  // not pushed.
  st.ents.pos[edge.index] = {first.x + def.push_radius + st.ents.radius[edge.index] - 1, first.y};
  const EntityId near = g.b.put(Team::Red, "Knight", {first.x - kTile / 2, first.y});
  const EntityId far = g.b.put(Team::Red, "Knight", {first.x, first.y + kTile * 3 / 2});
  const EntityId held = g.b.put(Team::Red, "Knight", {first.x, first.y - kTile / 2});
  const Vec2 held_target{1, 2};
  st.ents.push_active[held.index] = true;
  // A push that is already active at the highest speed is kept, so the held foe's target stays at
  // {1, 2}.
  st.ents.push_speed[held.index] = std::numeric_limits<std::int32_t>::max();
  st.ents.push_target[held.index] = held_target;
  st.tick = 107;
  st.guard_moves();
  ASSERT_EQ(st.ents.pos[g.guard.index], first);
  // All four foes are struck.
  EXPECT_EQ(g.run().hit.size(), 4u);
  EXPECT_FALSE(st.ents.push_active[edge.index]);
  const auto pushed = [&](EntityId id) {
    const Vec2 at{st.ents.pos[id.index].x / 18, st.ents.pos[id.index].y / 18};
    EXPECT_TRUE(st.ents.push_active[id.index]);
    return isqrt(dist2(at, st.ents.push_target[id.index]));
  };
  // The half-tile foe gets a longer push than the foe 1.5 tiles away.
  EXPECT_GT(pushed(near), pushed(far));
  EXPECT_EQ(st.ents.push_target[held.index], held_target);
}

// --- dismount hops ----------------------------------------------------------------------------

// Three hops of half a tile onto a Knight mount.
effect::Dismount dismount_def(const CardDb& db, const char* walker, std::int32_t hop_ms) {
  // The mount is a Knight, and each hop moves 500 millitiles, or 9000 subtiles.
  effect::Dismount d;
  d.walker = *db.find(walker);
  d.mount = *db.find("Knight");
  d.hop_y = 500;
  d.hop_ms = hop_ms;
  d.hops = 3;
  return d;
}

TEST(HeroRunsDismount, HopsFallOnThePressTickAndEveryPeriodUpToTheCount) {
  // The press makes the hero its walking row on the first hop; the later hops and the mount
  // follow the run's card, whether that row carries the dismount or not.
  for (const char* walker : {kHero, "Archer"}) {
    SCOPED_TRACE(walker);
    Board b = with_ability([&](const CardDb& db) { return AbilityEffect{dismount_def(db, walker, 150)}; });
    BattleState& st = *b.st;
    const EntityId hero = b.put(Team::Blue, kHero, kAt);
    const std::uint32_t u = hero.index;
    st.warps.dismounts.push_back(DismountRun{hero, Team::Blue, b.row(kHero), 100, kAt, std::nullopt, false});
    std::vector<std::uint32_t> hops;
    for (std::uint32_t t = 100; t < 115; ++t) {
      st.tick = t;
      const Vec2 before = st.ents.pos[u];
      st.dismount_hops();
      if (st.ents.pos[u] != before) {
        hops.push_back(t);
        EXPECT_EQ(st.ents.pos[u], (Vec2{before.x, before.y + 500 * 18}));
        EXPECT_EQ(st.warps.dismounts[0].at, before);
      }
    }
    // hop_ms 150 is 3 ticks, so the three hops fall on ticks 100, 103 and 106. Each hop records
    // the run's point before it moves.
    EXPECT_EQ(hops, (std::vector<std::uint32_t>{100, 103, 106}));
    EXPECT_EQ(st.ents.card[u], b.row(walker));
    // The mount went once, on the first hop.
    EXPECT_FALSE(st.warps.dismounts[0].mount_due.has_value());
    const std::size_t queued = st.released.size() + st.spawn_queue.size();
    EXPECT_EQ(queued, 1u);
  }
}

// The mount comes down deployed where its hero stood, on the hero's side, queued by the release
// arm and waiting to acquire by its own; the hop leaves the hero with no target.
TEST(HeroRunsDismount, TheMountComesDownWhereItsHeroStood) {
  struct Case {
    Team team;
    ReleaseTiming timing;
    DismountMountAcquire acquire;
  };
  // NextSpawnPhase queues the mount in spawn_queue and EndOfEventPhase queues it in released.
  // Either way it is one deployed Knight on the hero's side at the hero's point, with no source
  // card. Its acquire delay is set only by Client15535EighthFrame.
  for (const Case& c : {Case{Team::Red, ReleaseTiming::NextSpawnPhase, DismountMountAcquire::Client15535EighthFrame},
                        Case{Team::Blue, ReleaseTiming::EndOfEventPhase, DismountMountAcquire::AtOnce}}) {
    SCOPED_TRACE(static_cast<int>(c.team));
    Board b = with_ability([&](const CardDb& db) { return AbilityEffect{dismount_def(db, kHero, 150)}; },
                           [&](Calib& cal) {
                             cal.release_timing = c.timing;
                             cal.dismount_mount_acquire = c.acquire;
                           });
    BattleState& st = *b.st;
    const EntityId hero = b.put(c.team, kHero, kAt);
    const std::uint32_t u = hero.index;
    st.ents.target[u] = b.put(other_side(c.team), "Knight", {kAt.x, kAt.y + kTile});
    st.ents.target_locked[u] = true;
    st.warps.dismounts.push_back(DismountRun{hero, c.team, b.row(kHero), 100, kAt, std::nullopt, false});
    st.tick = 100;
    st.dismount_hops();
    EXPECT_FALSE(st.ents.target[u].has_value());
    EXPECT_FALSE(st.ents.target_locked[u]);
    const bool next = c.timing == ReleaseTiming::NextSpawnPhase;
    const auto& queue = next ? st.spawn_queue : st.released;
    EXPECT_TRUE((next ? st.released : st.spawn_queue).empty());
    ASSERT_EQ(queue.size(), 1u);
    const PendingSpawn& m = queue[0];
    EXPECT_EQ(m.team, c.team);
    EXPECT_EQ(m.card, b.row("Knight"));
    EXPECT_EQ(m.pos, kAt);
    EXPECT_EQ(m.deploy_ms, std::optional<std::int32_t>{0});
    EXPECT_EQ(m.source, kNoCard);
    EXPECT_EQ(m.acquire_delay, c.acquire == DismountMountAcquire::Client15535EighthFrame);
    EXPECT_TRUE(m.first_update);
    EXPECT_TRUE(m.action_made);
  }
}

// A hop time under a tick still hops one tick at a time; a hop into the river lands, by arm, on
// the water or on the centre of the nearest land row.
TEST(HeroRunsDismount, AQuickHopEveryTickAndAHopIntoTheRiverByArm) {
  for (const DismountHopWater arm : {DismountHopWater::KeepWater, DismountHopWater::Client15535LandRowCentre}) {
    SCOPED_TRACE(static_cast<int>(arm));
    Board b = with_ability([&](const CardDb& db) { return AbilityEffect{dismount_def(db, kHero, 0)}; },
                           [&](Calib& c) { c.dismount_hop_water = arm; });
    BattleState& st = *b.st;
    // y is 16 tiles less 500 millitiles, so the first hop lands on the 16-tile line, which the
    // comment calls the river's middle.
    const Vec2 at{9 * kTile, 16 * kTile - 500 * 18};  // one hop short of the river's middle
    const EntityId hero = b.put(Team::Blue, kHero, at);
    const std::uint32_t u = hero.index;
    st.warps.dismounts.push_back(DismountRun{hero, Team::Blue, b.row(kHero), 100, at, std::nullopt, false});
    st.tick = 100;
    st.dismount_hops();
    // KeepWater leaves the hero on water. Client15535LandRowCentre moves it off water but keeps x.
    const bool wet = (st.arena.bits_at(st.ents.pos[u]) & st.arena.bit_water) != 0;
    EXPECT_EQ(wet, arm == DismountHopWater::KeepWater);
    EXPECT_EQ(st.ents.pos[u].x, at.x);
    st.tick = 101;
    const Vec2 before = st.ents.pos[u];
    st.dismount_hops();
    // A hop_ms of 0 still hops again on the next tick.
    EXPECT_NE(st.ents.pos[u], before);
  }
  // A flying hero keeps its point over the water under either arm.
  Board b = with_ability([&](const CardDb& db) { return AbilityEffect{dismount_def(db, kHero, 0)}; },
                         [&](Calib& c) { c.dismount_hop_water = DismountHopWater::Client15535LandRowCentre; });
  BattleState& st = *b.st;
  const Vec2 at{9 * kTile, 16 * kTile - 500 * 18};
  const EntityId hero = b.put(Team::Blue, kHero, at);
  st.ents.flying[hero.index] = true;
  st.warps.dismounts.push_back(DismountRun{hero, Team::Blue, b.row(kHero), 100, at, std::nullopt, false});
  st.tick = 100;
  st.dismount_hops();
  EXPECT_NE(st.arena.bits_at(st.ents.pos[hero.index]) & st.arena.bit_water, 0);
}

// --- the boards' no-body masks ---------------------------------------------------------------

bool hidden(const BattleState& st, EntityId id) {
  // A body counts as hidden only if the boards hold bodies at all and the board hides this slot.
  return move16402::boards_hold_bodies(st) && move16402::board_hides_body(st, id.index);
}

TEST(HeroRunsBodies, AChampionIsNoBodyWhileItDashesAndByArmWhileItLands) {
  struct Case {
    const char* name;
    std::optional<ChainPhase> phase;  // none: no run
    bool ended;
    ChainLandedBody arm;
    bool hidden;
  };
  // The dash hides the champion. The Landed phase, or a chain that ended this tick, hides it only
  // under Client15535NoBodyToEnd. The foe is never hidden.
  const Case cases[] = {
      {"seeking", ChainPhase::Seek, false, ChainLandedBody::LandedBody, false},
      {"aiming", ChainPhase::Aim, false, ChainLandedBody::LandedBody, false},
      {"dashing", ChainPhase::Dash, false, ChainLandedBody::LandedBody, true},
      {"landed, shipped", ChainPhase::Landed, false, ChainLandedBody::LandedBody, false},
      {"landed, no body to the end", ChainPhase::Landed, false, ChainLandedBody::Client15535NoBodyToEnd, true},
      {"chain ended this tick, shipped", std::nullopt, true, ChainLandedBody::LandedBody, false},
      {"chain ended this tick, no body to the end", std::nullopt, true, ChainLandedBody::Client15535NoBodyToEnd, true},
      {"no run at all", std::nullopt, false, ChainLandedBody::LandedBody, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Chain c = chain([&](Calib& cal) { cal.chain_landed_body = k.arm; });
    BattleState& st = *c.b.st;
    st.chains.clear();
    // The ended flag is set by pushing the champion into chain_ended directly, without a pass.
    if (k.phase) st.chains.push_back(ChainRun{c.champ, *k.phase, 100, c.foe, {}, 1, std::nullopt});
    if (k.ended) st.scratch.chain_ended.push_back(c.champ);
    EXPECT_EQ(hidden(st, c.champ), k.hidden);
    EXPECT_FALSE(hidden(st, c.foe));
  }
}

TEST(HeroRunsBodies, ADismountHidesItsRiderThenByArmItsMount) {
  struct Case {
    DismountMountHoldBody arm;
    std::uint32_t tick;
    bool walking;  // the press has made the rider its walking row, which has no dismount
    bool rider;
    bool mount;
  };
  // made 100, no_collide 200 ms (4 ticks), mount_hold 100 ms (2 ticks): the mount from 102 to 104.
  const Case cases[] = {
      {DismountMountHoldBody::Collides, 100, false, true, false},
      {DismountMountHoldBody::Collides, 103, false, true, false},
      {DismountMountHoldBody::Collides, 104, false, false, false},
      {DismountMountHoldBody::Client15535NoBody, 101, false, true, false},
      {DismountMountHoldBody::Client15535NoBody, 102, false, true, true},
      {DismountMountHoldBody::Client15535NoBody, 104, false, false, true},
      {DismountMountHoldBody::Client15535NoBody, 105, false, false, false},
      {DismountMountHoldBody::Collides, 103, true, true, false},
      {DismountMountHoldBody::Client15535NoBody, 102, true, true, true},
      {DismountMountHoldBody::Client15535NoBody, 105, true, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.tick << (k.walking ? " walking" : ""));
    Board b = with_ability(
        [](const CardDb&) {
          effect::Dismount d;
          d.no_collide_ms = 200;
          d.mount_hold_ms = 100;
          return AbilityEffect{d};
        },
        [&](Calib& cal) { cal.dismount_mount_hold_body = k.arm; });
    BattleState& st = *b.st;
    const EntityId rider = b.put(Team::Blue, kHero, kAt);
    const EntityId mount = b.put(Team::Blue, "Archer", {kAt.x + kTile, kAt.y});
    st.warps.dismounts.push_back(DismountRun{rider, Team::Blue, b.row(kHero), 100, kAt, mount, std::nullopt});
    if (k.walking) st.ents.card[rider.index] = b.row("Knight");
    st.tick = k.tick;
    EXPECT_EQ(hidden(st, rider), k.rider);
    EXPECT_EQ(hidden(st, mount), k.mount);
  }
}

TEST(HeroRunsBodies, ATombsMonsterMeetsBodiesOnceReleasedFromItsFallenTomb) {
  struct Case {
    const char* name;
    TombMonsterStepScope arm;
    std::optional<std::uint32_t> pressed;
    bool tomb_live;
    bool hidden;
  };
  // Under EveryPress the monster stays hidden until it is pressed with its tomb gone. Under
  // Client15535TombStanding, with the tomb gone, the press tick itself still hides it. The tick
  // after, shown as a press at 99 seen on tick 100, does not.
  const Case cases[] = {
      {"not pressed", TombMonsterStepScope::EveryPress, std::nullopt, false, true},
      {"pressed, tomb standing", TombMonsterStepScope::EveryPress, 100, true, true},
      {"pressed, tomb gone", TombMonsterStepScope::EveryPress, 100, false, false},
      {"tomb standing arm, on the press tick", TombMonsterStepScope::Client15535TombStanding, 100, false, true},
      {"tomb standing arm, after it", TombMonsterStepScope::Client15535TombStanding, 99, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Board b = combat_test::board({}, [&](Calib& cal) { cal.tomb_monster_step_scope = k.arm; });
    b.clear_towers();
    BattleState& st = *b.st;
    const EntityId monster = b.put(Team::Blue, "Knight", kAt);
    const EntityId tomb = b.put(Team::Blue, "Archer", {kAt.x + kTile, kAt.y});
    if (!k.tomb_live) st.ents.remove(tomb);
    TombRun r;
    r.tomb = tomb;
    r.monster = monster;
    r.made = 50;
    r.pressed = k.pressed;
    st.warps.tombs.push_back(r);
    st.tick = 100;
    EXPECT_EQ(hidden(st, monster), k.hidden);
  }
}

}  // namespace hero_runs_test
}  // namespace kobrant
