// Buff pulses: when a pulse falls, how lagging clocks pay up, what crown towers and buildings
// take, where heals go, and how the Resolve phase lands the heals.
#include <gtest/gtest.h>

#include "status/status_cards.hpp"
#include "status_support.hpp"

namespace kobrant {
namespace status_pulses_test {

using status_test::battle;
using status_test::buff_hit;
using status_test::put;
using status_test::TestBuff;

// Runs the pass `n` times and returns the tick's hits of each pass, the buffer emptied between.
std::vector<std::vector<Hit>> passes(BattleState& st, int n) {
  std::vector<std::vector<Hit>> out;
  for (int i = 0; i < n; ++i) {
    st.buff_pulse_pass();
    out.push_back(st.dmg.hits);
    st.dmg.hits.clear();
  }
  return out;
}

TEST(StatusPulses, APoisonPulsesFirstAfterItsPeriodOrAtOnce) {
  struct Case {
    BuffPulseTiming arm;
    std::vector<int> pulses;  // the passes, counted from 1, that pulse
  };
  // Applied at once, the clock starts a tick into its period: the next pulse is 19 passes on.
  for (const Case& c : {Case{BuffPulseTiming::AfterFirstPeriod, {20, 40}}, Case{BuffPulseTiming::OnApplication, {1, 20, 40}}}) {
    auto st = battle();
    st->calib.buff_pulse_timing = c.arm;
    const std::uint32_t u = put(*st, "Knight");
    st->apply_buff(u, buff_hit(*st, u, TestBuff::Poison, 60000, 12));
    const auto hits = passes(*st, 40);
    for (int i = 0; i < 40; ++i) {
      const bool due = std::find(c.pulses.begin(), c.pulses.end(), i + 1) != c.pulses.end();
      ASSERT_EQ(hits[i].size(), due ? 1u : 0u) << "pass " << i + 1;
      if (due) {
        EXPECT_EQ(hits[i][0], (Hit{st->ents.id_of(u), 12, false, false}));
      }
    }
  }
}

TEST(StatusPulses, APeriodShorterThanATickPulsesOnceATick) {
  auto st = battle();
  const std::uint32_t u = put(*st, "Knight");
  BuffHit h = buff_hit(*st, u, TestBuff::Fast, 60000, 3);
  h.reach_hidden = true;
  st->apply_buff(u, h);
  for (const auto& hits : passes(*st, 5)) {
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0], (Hit{st->ents.id_of(u), 3, true, false}));
  }
}

TEST(StatusPulses, ALaggingClockPaysEveryPulseInOneHit) {
  auto st = battle();
  const std::uint32_t u = put(*st, "Knight");
  st->apply_buff(u, buff_hit(*st, u, TestBuff::Poison, 60000, 10));
  st->ents.buff(u, 0).pulse_ms = -2500;  // -2550 after the tick: three periods owed
  const auto hits = passes(*st, 1);
  ASSERT_EQ(hits[0].size(), 1u);
  EXPECT_EQ(hits[0][0].amount, 30);
  EXPECT_EQ(st->ents.buff(u, 0).pulse_ms, 450);

  st->ents.buff(u, 0).pulse_ms = std::numeric_limits<std::int32_t>::min() + 50;  // a long lag is counted, not walked
  passes(*st, 1);
  EXPECT_GT(st->ents.buff(u, 0).pulse_ms, 0);
}

TEST(StatusPulses, CrownTowersAndBuildingsTakeTheirShares) {
  struct Case {
    CrownRounding rounding;
    std::int32_t crown_amount;  // on the slot
    std::int32_t princess;
  };
  // 10 a pulse at 35 %: 3.5 rounds up, down, and half up.
  for (const Case c : {Case{CrownRounding::CeilKeptShare, 0, 4}, Case{CrownRounding::Floor, 0, 3},
                       Case{CrownRounding::RoundHalfUp, 0, 4}, Case{CrownRounding::Floor, 6, 6}}) {
    auto st = battle();
    st->calib.crown_rounding = c.rounding;
    st->calib.buff_pulse_timing = BuffPulseTiming::OnApplication;
    const std::uint32_t princess = st->towers[1][1]->index;
    const std::uint32_t building = put(*st, "Cannon");
    const std::uint32_t troop = put(*st, "Knight");
    for (const std::uint32_t s : {princess, building, troop}) {
      BuffHit h = buff_hit(*st, s, TestBuff::Poison, 60000, 10);
      h.crown_amount = c.crown_amount;
      st->apply_buff(s, h);
    }
    const auto hits = passes(*st, 1)[0];
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0], (Hit{st->ents.id_of(princess), c.princess, false, false}));
    EXPECT_EQ(hits[1].amount, 5);  // buildings take 50 %
    EXPECT_EQ(hits[2].amount, 10);
  }
  // A tower's own figure is paid for every pulse a lagging clock owes.
  auto st = battle();
  const std::uint32_t princess = st->towers[1][1]->index;
  BuffHit h = buff_hit(*st, princess, TestBuff::Poison, 60000, 10);
  h.crown_amount = 6;
  st->apply_buff(princess, h);
  st->ents.buff(princess, 0).pulse_ms = -2500;
  const auto hits = passes(*st, 1)[0];
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].amount, 18);
}

TEST(StatusPulses, ANoCrownBuffsClockStandsStillOnATower) {
  auto st = battle();
  const std::uint32_t king = st->towers[0][0]->index;
  const std::uint32_t troop = put(*st, "Knight");
  for (const std::uint32_t s : {king, troop}) st->apply_buff(s, buff_hit(*st, s, TestBuff::NoCrown, 60000, 8));
  const auto hits = passes(*st, 20);
  EXPECT_EQ(st->ents.buff(king, 0).pulse_ms, 1000);
  EXPECT_EQ(st->ents.buff(troop, 0).pulse_ms, 1000);
  ASSERT_EQ(hits[19].size(), 1u);
  EXPECT_EQ(hits[19][0].target, st->ents.id_of(troop));
}

TEST(StatusPulses, HealPulsesGoToTheHealListEvenOnATower) {
  auto st = battle();
  st->calib.buff_pulse_timing = BuffPulseTiming::OnApplication;
  const std::uint32_t princess = st->towers[0][2]->index;
  const std::uint32_t troop = put(*st, "Knight");
  const std::uint32_t dead = put(*st, "Archer");
  for (const std::uint32_t s : {princess, troop, dead}) st->apply_buff(s, buff_hit(*st, s, TestBuff::Heal, 60000, -40));
  st->ents.hp[dead] = 0;
  st->scratch.buff_heals.push_back(BuffHeal{st->ents.id_of(troop), 1, 0});  // last tick's list is emptied first
  const auto hits = passes(*st, 1);
  EXPECT_TRUE(hits[0].empty());
  ASSERT_EQ(st->scratch.buff_heals.size(), 2u);
  EXPECT_EQ(st->scratch.buff_heals[0].unit, st->ents.id_of(princess));
  EXPECT_EQ(st->scratch.buff_heals[0].amount, 40);
  EXPECT_EQ(st->scratch.buff_heals[0].over_heal_pct, 120);
  EXPECT_EQ(st->scratch.buff_heals[1].unit, st->ents.id_of(troop));
}

TEST(StatusPulses, HealsLandUpToTheirCap) {
  struct Case {
    std::int32_t hp;
    std::int32_t amount;
    std::int32_t over;
    std::int32_t after;
  };
  for (const Case c : {Case{900, 500, 100, 1000}, Case{900, 500, 120, 1200}, Case{900, 50, 0, 950},
                       Case{1000, 30, 100, 1000}, Case{1000, -30, 100, 970}, Case{0, 100, 100, 0}}) {
    auto st = battle();
    const std::uint32_t u = put(*st, "Knight");
    st->ents.max_hp[u] = 1000;
    st->ents.hp[u] = c.hp;
    st->scratch.buff_heals.push_back(BuffHeal{st->ents.id_of(u), c.amount, c.over});
    st->land_buff_heals();
    EXPECT_EQ(st->ents.hp[u], c.after) << c.hp << " " << c.amount << " " << c.over;
    EXPECT_TRUE(st->scratch.buff_heals.empty());
  }
}

TEST(StatusPulses, TheResolvePhaseLandsHealsAfterOrBeforeTheHits) {
  for (const auto arm : {HealPulseLanding::AfterHits, HealPulseLanding::Client15535BeforeBufferedHits}) {
    auto st = battle();
    st->calib.heal_pulse_landing = arm;
    const std::uint32_t u = put(*st, "Knight");
    st->ents.max_hp[u] = 1000;
    st->ents.hp[u] = 1000;
    st->dmg.hits.push_back(Hit{st->ents.id_of(u), 300, false, false});
    st->scratch.buff_heals.push_back(BuffHeal{st->ents.id_of(u), 200, 100});
    st->phase_resolve();
    // Healed first, the unit is at its cap and the heal is lost.
    EXPECT_EQ(st->ents.hp[u], arm == HealPulseLanding::AfterHits ? 900 : 700);
  }
}

}  // namespace status_pulses_test
}  // namespace kobrant
