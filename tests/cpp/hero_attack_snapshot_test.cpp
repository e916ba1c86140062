// Battles where heroes fire power shots, siege forms pick their entries, warps strike, ramps
// climb and quests fill, saved and loaded at random ticks, go on with the same state hashes as
// the battle that was never saved.
#include <gtest/gtest.h>

#include <random>

#include "hero_attack_support.hpp"

namespace kobrant {
namespace hero_attack_snapshot_test {

using hero_attack_test::battle;
using hero_attack_test::fixture;
using hero_attack_test::put;

// Lays a mixed battle: three Blue power heroes with their power entry armed, each facing a Red
// Knight; a Red siege unit whose siege run begins within 20 ticks; a Blue Knight; a Red warp whose
// strike run ends within 30 ticks; a Blue ramp at a random stage from 0 to 2; and a Red quest
// begun now. Each x falls in 60000..259999 and each y in a 20000 band above its base. Every draw
// comes from rnd, so one seed always lays the same battle.
void lay_heroes(BattleState& st, std::mt19937& rnd) {
  const auto id = [&](std::uint32_t s) { return st.ents.id_of(s); };
  const auto x = [&] { return static_cast<std::int32_t>(60000 + rnd() % 200000); };
  const auto y = [&](std::int32_t at) { return static_cast<std::int32_t>(at + rnd() % 20000); };
  const std::uint32_t t = st.tick;
  for (int k = 0; k < 3; ++k) {
    const std::uint32_t power = put(st, "TestPowerHero", Team::Blue, {x(), y(190000)});
    st.ents.attack_seq[power] = 1;
    put(st, "Knight", Team::Red, {x(), y(250000)});
  }
  const std::uint32_t siege = put(st, "TestSiegeUnit", Team::Red, {x(), y(300000)});
  st.ents.attack_seq[siege] = 1;
  st.warps.sieges.push_back(SiegeRun{id(siege), fixture().row("TestSiegeForm"), t + static_cast<std::uint32_t>(rnd() % 20)});
  put(st, "Knight", Team::Blue, {x(), y(240000)});
  const std::uint32_t warp = put(st, "TestWarp", Team::Red, {x(), y(280000)});
  st.warps.strikes.push_back(StrikeRun{id(warp), t + static_cast<std::uint32_t>(rnd() % 30), std::nullopt});
  const std::uint32_t ramp = put(st, "TestRamp", Team::Blue, {x(), y(220000)});
  st.warps.ramps.push_back(RampRun{id(ramp), static_cast<std::uint8_t>(rnd() % 3), 300, st.ents.pos[ramp]});
  const std::uint32_t quest = put(st, "TestQuest", Team::Red, {x(), y(235000)});
  st.quests.push_back(QuestRun{id(quest), t});
}

// For each seed the battle runs 1 to 40 ticks, is saved and loaded into a second state, and then
// both run 100 more ticks with their hashes compared after each one. seen() watches only the
// original for a straight shot whose start is 0, which is what the power test's side arrows carry,
// so the run also proves a power shot was flown.
TEST(HeroAttackSnapshot, BattlesWithFightingHeroesLoadedAtRandomTicksRunOnAlike) {
  for (const unsigned seed : {3u, 17u, 29u, 41u}) {
    std::mt19937 rnd(seed);
    auto a = battle(true);
    lay_heroes(*a, rnd);
    bool side_arrows = false;
    const auto seen = [&] {
      for (const Projectile& p : a->projectiles) side_arrows |= p.straight && p.straight->start == 0;
    };
    const auto save_at = static_cast<std::uint32_t>(1 + rnd() % 40);
    for (std::uint32_t k = 0; k < save_at; ++k) {
      a->tick_once();
      seen();
    }
    // The loaded state gets a clone of the arena, so the two battles do not share it as they tick
    // on.
    auto loaded = BattleState::load(a->save(), fixture().db, a->arena.clone());
    ASSERT_TRUE(loaded) << loaded.error();
    BattleState& c = *loaded;
    // Both battles run on the same card summary from here, so a hash difference can only come from
    // the saved state.
    c.cards = a->cards;
    for (std::uint32_t k = 0; k < 100; ++k) {
      a->tick_once();
      c.tick_once();
      seen();
      ASSERT_EQ(c.state_hash(false), a->state_hash(false)) << "seed " << seed << ", tick " << a->tick;
    }
    EXPECT_TRUE(side_arrows) << "seed " << seed << ": the battle flew no power shot";
  }
}

}  // namespace hero_attack_snapshot_test
}  // namespace kobrant
