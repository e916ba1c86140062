// The Status phase: scheduled transforms, hits and buffs; hero-button upkeep; lifetimes under
// both laws; the kamikaze drain; the kings' wake-up; and where the buff timers run.
#include <gtest/gtest.h>

#include "status/status_cards.hpp"
#include "status_support.hpp"

namespace kobrant {
namespace status_phase_test {

using status_test::battle;
using status_test::buff_hit;
using status_test::fixture;
using status_test::put;
using status_test::TestBuff;

TEST(StatusPhase, ADelayedHitOnACrownTowerTakesItsShareUnderEachRounding) {
  struct Case {
    CrownRounding rounding;
    std::int32_t amount;
    std::int32_t pct;
    std::int32_t landed;
  };
  // 100 at 35% is exactly 35 under every rounding. 10 at 33% is 3.3, which CeilKeptShare lands as
  // 4 and Floor and RoundHalfUp land as 3.
  for (const Case c : {Case{CrownRounding::CeilKeptShare, 100, 35, 35}, Case{CrownRounding::Floor, 100, 35, 35},
                       Case{CrownRounding::RoundHalfUp, 100, 35, 35}, Case{CrownRounding::CeilKeptShare, 10, 33, 4},
                       Case{CrownRounding::Floor, 10, 33, 3}, Case{CrownRounding::RoundHalfUp, 10, 33, 3}}) {
    auto st = battle();
    st->calib.crown_rounding = c.rounding;
    const EntityId princess = *st->towers[1][2];
    const EntityId troop = st->ents.id_of(put(*st, "Knight"));
    // Both delays are at most one tick of 50 ms, so both fire in this run. The hits land in list
    // order.
    st->scheduled.push_back(Scheduled{50, DamageAction{princess, c.amount, c.pct}});
    st->scheduled.push_back(Scheduled{30, DamageAction{troop, c.amount, c.pct}});
    st->phase_status();
    EXPECT_TRUE(st->scheduled.empty());
    ASSERT_EQ(st->dmg.hits.size(), 2u);
    EXPECT_EQ(st->dmg.hits[0], (Hit{princess, c.landed, false, false}));
    EXPECT_EQ(st->dmg.hits[1], (Hit{troop, c.amount, false, false}));  // other units take it whole
  }
}

TEST(StatusPhase, ScheduledActionsCountDownAndFireInListOrder) {
  auto st = battle();
  const std::uint32_t u = put(*st, "Knight");
  const EntityId id = st->ents.id_of(u);
  const EntityId gone = st->ents.id_of(put(*st, "Archer"));
  st->ents.remove(gone);
  const CardRow second = fixture().row("Valkyrie");
  // The 50 ms entries fire in the first run, the 100 ms entries in the second and the 120 ms buff
  // in the third. After two runs the buff has 120 − 2 × 50 = 20 left.
  st->scheduled = {Scheduled{120, BuffAction{id, fixture().buff(TestBuff::Slow), 900}},
                   Scheduled{100, TransformAction{id, second, false}},
                   Scheduled{100, DamageAction{id, 0, 100}},
                   Scheduled{50, DamageAction{gone, 40, 100}},
                   Scheduled{50, TransformAction{gone, second, false}}};
  // A change that resets its unit's target.
  const std::uint32_t reset = put(*st, "Knight");
  st->ents.target[reset] = id;
  // The last field set to true makes the transform clear this unit's target.
  st->scheduled.push_back(Scheduled{50, TransformAction{st->ents.id_of(reset), second, true}});
  st->phase_status();
  EXPECT_EQ(st->ents.card[reset], second);
  EXPECT_FALSE(st->ents.target[reset]);
  // The actions on the unit that is gone are dropped without a trace.
  EXPECT_EQ(st->scheduled.size(), 3u);
  EXPECT_TRUE(st->dmg.hits.empty());
  st->phase_status();
  EXPECT_EQ(st->scheduled.size(), 1u);
  EXPECT_EQ(st->scheduled[0].ms, 20);
  // The transform came first, so the hit is on the changed unit; a hit of 0 still goes in.
  EXPECT_EQ(st->ents.card[u], second);
  ASSERT_EQ(st->dmg.hits.size(), 1u);
  EXPECT_EQ(st->dmg.hits[0], (Hit{id, 0, false, false}));
  EXPECT_TRUE(st->effects.buffs.empty());
  st->phase_status();
  EXPECT_TRUE(st->scheduled.empty());
  BuffHit want;
  want.target = id;
  want.buff = fixture().buff(TestBuff::Slow);
  want.time_ms = 900;
  ASSERT_EQ(st->effects.buffs.size(), 1u);
  EXPECT_EQ(st->effects.buffs[0], want);
}

TEST(StatusPhase, HeroEntriesOfGoneUnitsLeaveAndDueChargesComeBack) {
  auto st = battle();
  const EntityId a = st->ents.id_of(put(*st, "Knight"));
  const EntityId b = st->ents.id_of(put(*st, "Knight"));
  const EntityId c = st->ents.id_of(put(*st, "Knight"));
  // The entry whose time equals the current tick is reset, with its flag cleared and time zeroed.
  // The entry with time 0 is left as it was. The removed unit's entry is dropped, even though it
  // was not yet due.
  st->hero_units = {HeroUnit{a, true, false, st->tick, 0, false}, HeroUnit{b, true, false, st->tick + 1, 0, false},
                    HeroUnit{c, true, false, 0, 0, false}};
  st->ents.remove(b);
  st->phase_status();
  ASSERT_EQ(st->hero_units.size(), 2u);
  EXPECT_EQ(st->hero_units[0], (HeroUnit{a, false, false, 0, 0, false}));
  EXPECT_EQ(st->hero_units[1], (HeroUnit{c, true, false, 0, 0, false}));
}

// The hits one unit's lifetime leaves in the buffer over `ticks` runs of the phase.
std::vector<std::int32_t> lifetime_hits(BattleState& st, std::uint32_t s, int ticks) {
  // Runs the phase `ticks` times and collects each hit's amount. It checks that every hit is on
  // the unit, ignores hide and is marked own, and clears the buffer after each run so a run's hits
  // are counted once.
  std::vector<std::int32_t> out;
  for (int i = 0; i < ticks; ++i) {
    st.phase_status();
    for (const Hit& h : st.dmg.hits) {
      EXPECT_EQ(h.target, st.ents.id_of(s));
      EXPECT_TRUE(h.ignores_hide && h.own);
      out.push_back(h.amount);
    }
    st.dmg.hits.clear();
  }
  return out;
}

TEST(StatusPhase, TheLinearLawDrainsHundredthsAndCarriesTheRest) {
  auto st = battle();
  const std::uint32_t s = put(*st, "Cannon");
  st->ents.max_hp[s] = 1000;
  st->lifetime_ms[s] = 30000;
  // The drain is 166 hundredths of a hitpoint a tick. The hundredths carry over: 166 gives 1 (66
  // left), 232 gives 2 (32), 198 gives 1 (98), 264 gives 2 (64) and 230 gives 2, leaving 30.
  ASSERT_EQ(st->lifetime_drain_per_tick(s), 166);
  EXPECT_EQ(lifetime_hits(*st, s, 5), (std::vector<std::int32_t>{1, 2, 1, 2, 2}));
  EXPECT_EQ(st->lifetime_acc[s], 30);
  EXPECT_EQ(st->lifetime_ms[s], 30000);  // this law never lowers it

  // Not while it deploys; a unit at 0 hitpoints drains on.
  st->ents.deploy_ms[s] = 50;
  EXPECT_TRUE(lifetime_hits(*st, s, 1).empty());
  st->ents.deploy_ms[s] = 0;
  st->ents.hp[s] = 0;
  EXPECT_EQ(lifetime_hits(*st, s, 1).size(), 1u);
}

TEST(StatusPhase, TheExpiryLawLandsOneLethalHit) {
  struct Case {
    void (*arm)(Calib&);
    const char* card;
    bool expiry;
  };
  // ExpiryHit ends both troops and buildings with one hit. ExpiryAtLifetime applies to troops
  // only, so the Cannon drains linearly.
  const Case cases[] = {
      {[](Calib& c) { c.lifetime_hp_decay = LifetimeHpDecay::ExpiryHit; }, "Cannon", true},
      {[](Calib& c) { c.lifetime_hp_decay = LifetimeHpDecay::ExpiryHit; }, "Knight", true},
      {[](Calib& c) { c.troop_lifetime = TroopLifetime::ExpiryAtLifetime; }, "Knight", true},
      {[](Calib& c) { c.troop_lifetime = TroopLifetime::ExpiryAtLifetime; }, "Cannon", false},
  };
  for (const Case& c : cases) {
    auto st = battle();
    c.arm(st->calib);
    const std::uint32_t s = put(*st, c.card);
    st->ents.hp[s] = 300;
    st->ents.shield[s] = 40;
    // 120 ms runs out on the third tick (120, 70, 20). The one hit is the hitpoints plus the
    // shield, 300 + 40 = 340, and then the lifetime is cleared.
    st->lifetime_ms[s] = 120;
    const auto hits = lifetime_hits(*st, s, 4);
    if (c.expiry) {
      EXPECT_EQ(hits, (std::vector<std::int32_t>{340})) << c.card;
      EXPECT_FALSE(st->lifetime_ms[s].has_value());
    } else {
      EXPECT_GE(hits.size(), 4u) << c.card;  // drained by the linear law instead
    }
  }
  auto st = battle();
  st->calib.lifetime_hp_decay = LifetimeHpDecay::ExpiryHit;
  const std::uint32_t s = put(*st, "Cannon");
  // With negative hitpoints the expiry hit is still 1.
  st->ents.hp[s] = -5;
  st->lifetime_ms[s] = 50;
  EXPECT_EQ(lifetime_hits(*st, s, 1), (std::vector<std::int32_t>{1}));  // at least one hitpoint
}

TEST(StatusPhase, AStunPausesEveryLifetimeOnlyUnderItsKey) {
  for (const bool paused : {false, true}) {
    auto st = battle();
    // The key named for buildings also holds the troop's lifetime here. When it is set, neither
    // the troop's expiry timer nor the Cannon's drain moves, so no hit lands.
    st->calib.stun_pauses_building_lifetime = paused;
    st->calib.troop_lifetime = TroopLifetime::ExpiryAtLifetime;
    const std::uint32_t troop = put(*st, "Knight");
    const std::uint32_t building = put(*st, "Cannon");
    st->lifetime_ms[troop] = 1000;
    for (const std::uint32_t s : {troop, building}) st->ents.stun_ms[s] = 500;
    st->phase_status();
    EXPECT_EQ(st->lifetime_ms[troop], paused ? 1000 : 950);
    EXPECT_EQ(st->dmg.hits.empty(), paused);
  }
}

// A drilling unit's lifetime waits from the tick after it went under until 19 ticks past its
// hide time.
TEST(StatusPhase, ADrillUnderGroundKeepsItsLifetime) {
  struct Case {
    std::uint32_t since;  // ticks since it went under
    bool paused;
  };
  // The 500 ms hide time is 10 ticks. The pause starts one tick after going under, and 10 + 19 is
  // the last tick that still pauses.
  for (const Case c : {Case{0, false}, Case{1, true}, Case{10 + 19, true}, Case{10 + 20, false}}) {
    auto st = battle();
    st->calib.troop_lifetime = TroopLifetime::ExpiryAtLifetime;
    const std::uint32_t s = put(*st, "Knight");
    // Gives the unit's card a drill on a copy of the card table and installs that copy, so
    // run_lifetimes sees the hide time.
    auto cards = std::make_shared<CardDb>(st->db());
    EvoDef evo;
    evo.drill = DrillDef{};
    evo.drill->hide_ms = 500;
    cards->card_mut(st->ents.card[s]).evo = evo;
    st->cards = core_cards_of(cards);
    st->lifetime_ms[s] = 1000;
    st->tick = 200;
    // The third field is the tick the unit went under, `since` ticks before tick 200.
    st->evo.drills = {DrillRun{st->ents.id_of(s), 0, 200 - c.since, 0, 0}};
    st->run_lifetimes();
    EXPECT_EQ(st->lifetime_ms[s], c.paused ? 1000 : 950) << c.since;
  }
}

TEST(StatusPhase, TheKamikazeDrainFollowsItsArm) {
  struct Case {
    KamikazeTime arm;
    std::uint32_t from_ago;  // kamikaze_from = tick - from_ago
    std::vector<std::int32_t> hits;
  };
  // max_hp 700 over 1000 ms: 50 x 700 / 1000 = 35 a tick; 20 ticks to expire.
  for (const Case& c : {Case{KamikazeTime::FlatDrainToZero, 30, {35}}, Case{KamikazeTime::FlatDrainThenExpire, 18, {35}},
                        Case{KamikazeTime::FlatDrainThenExpire, 19, {640}}, Case{KamikazeTime::NotTaken, 30, {}}}) {
    auto st = battle();
    st->calib.kamikaze_time = c.arm;
    const std::uint32_t s = put(*st, "TestKamikaze");
    st->ents.max_hp[s] = 700;
    st->ents.hp[s] = 640;
    st->ents.kamikaze_from[s] = st->tick - c.from_ago;
    const std::uint32_t later = put(*st, "TestKamikaze");
    st->ents.kamikaze_from[later] = st->tick + 1;  // not yet
    // From this very tick, so small that a tick's share is below 1: it drains 1.
    const std::uint32_t small = put(*st, "TestKamikaze");
    // 50 × 10 / 1000 is 0.5 a tick, which is raised to 1.
    st->ents.kamikaze_from[small] = st->tick;
    st->ents.max_hp[small] = 10;
    std::vector<std::int32_t> got, got_small;
    st->phase_status();
    for (const Hit& h : st->dmg.hits) {
      ASSERT_NE(h.target, st->ents.id_of(later));
      (h.target == st->ents.id_of(s) ? got : got_small).push_back(h.amount);
    }
    EXPECT_EQ(got, c.hits) << static_cast<int>(c.arm) << " " << c.from_ago;
    EXPECT_EQ(got_small, c.arm == KamikazeTime::NotTaken ? std::vector<std::int32_t>{} : std::vector<std::int32_t>{1});
  }
}

TEST(StatusPhase, AKingWakesSeventyOneTicksAfterItsPrincessFalls) {
  auto st = battle();
  const std::uint32_t t0 = st->tick;
  st->ents.hp[st->towers[1][1]->index] = 0;
  st->tick_once();  // the princess tower falls in this tick's Reap
  ASSERT_TRUE(st->towers_down[1][1]);
  // The wake timer starts at 0 in the tick the princess falls.
  EXPECT_EQ(st->king_wake_ms[1], 0);
  while (st->tick < t0 + 71) {
    EXPECT_FALSE(st->king_active[1]) << st->tick;
    st->tick_once();
  }
  EXPECT_FALSE(st->king_active[1]);
  // Only the two phases run here, so the check sees the king at tick T + 71, before the rest of
  // that tick. 3550 is 71 ticks of 50 ms.
  st->phase_upkeep();
  st->phase_status();  // tick T + 71
  EXPECT_TRUE(st->king_active[1]);
  EXPECT_EQ(st->king_wake_ms[1], 3550);
  EXPECT_FALSE(st->king_active[0]);
  EXPECT_FALSE(st->king_wake_ms[0].has_value());
}

TEST(StatusPhase, AStunnedKingWaitsOnlyUnderItsKey) {
  for (const bool paused : {false, true}) {
    auto st = battle();
    st->calib.stun_pauses_king_activation = paused;
    // Without the pause, 3500 + 50 reaches 3550 and wakes the king. With the pause, the stunned
    // king's timer stays at 3500.
    st->king_wake_ms[0] = 3500;
    st->ents.stun_ms[st->towers[0][0]->index] = 1000;
    st->phase_status();
    EXPECT_EQ(st->king_wake_ms[0], paused ? 3500 : 3550);
    EXPECT_EQ(st->king_active[0], !paused);
  }
}

TEST(StatusPhase, TheBuffTimersRunWhereTheirArmSays) {
  for (const auto arm : {BuffExpiry::CeilFromNextTick, BuffExpiry::OneTickShort}) {
    auto st = battle();
    st->calib.buff_expiry = arm;
    st->calib.buff_pulse_timing = BuffPulseTiming::OnApplication;
    const std::uint32_t u = put(*st, "Knight");
    // A 50 ms poison whose first pulse comes on application, so the timers and the pulse meet in
    // the same tick.
    st->apply_buff(u, buff_hit(*st, u, TestBuff::Poison, 50, 9));
    st->phase_status();
    // A buff whose time runs out this tick still pulses only when the timers run later.
    if (arm == BuffExpiry::OneTickShort) {
      // OneTickShort runs the timers in the Status phase, which empties the slot before its pulse
      // lands.
      EXPECT_EQ(st->ents.buff(u, 0), BuffSlot{});
      EXPECT_TRUE(st->dmg.hits.empty());
    } else {
      // CeilFromNextTick pulses in Status and leaves the timer for Resolve to empty.
      EXPECT_EQ(st->ents.buff(u, 0).ms, 50);
      EXPECT_EQ(st->dmg.hits.size(), 1u);
      st->phase_resolve();
      EXPECT_EQ(st->ents.buff(u, 0), BuffSlot{});
    }
  }
}

TEST(StatusPhase, TheResolvePhaseReleasesSlotsNoAreaHolds) {
  for (const auto arm : {AreaBuffSourceBinding::ClientSourceBound, AreaBuffSourceBinding::NotRead}) {
    auto st = battle();
    st->calib.area_buff_source_binding = arm;
    const std::uint32_t u = put(*st, "Knight");
    // Only the slow carries a source point. Under ClientSourceBound, Resolve empties that slot and
    // keeps the sourceless poison; under NotRead, both stay.
    BuffHit bound = buff_hit(*st, u, TestBuff::Slow, 5000);
    bound.source = Vec2{18000, 18000};
    st->apply_buff(u, bound);
    st->apply_buff(u, buff_hit(*st, u, TestBuff::Poison, 5000));
    st->phase_resolve();
    EXPECT_EQ(st->ents.buff(u, 0).id == 0, arm == AreaBuffSourceBinding::ClientSourceBound);
    EXPECT_NE(st->ents.buff(u, 1).id, 0);
  }
}

}  // namespace status_phase_test
}  // namespace kobrant
