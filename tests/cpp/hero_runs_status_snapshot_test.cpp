// Battles carrying every kind of hero run, saved and loaded at random ticks, go on with the same
// state hashes as the battle that was never saved.
#include <gtest/gtest.h>

#include <random>

#include "hero_runs_support.hpp"

namespace kobrant {
namespace hero_runs_status_snapshot_test {

using hero_runs_test::battle;
using hero_runs_test::fixture;
using hero_runs_test::put;

// Places one unit and one run of each kind, with random x positions and random start offsets, so
// each seed gives the runs different timings when the battle is saved.
void lay_runs(BattleState& st, std::mt19937& rnd) {
  const auto row = [](const char* name) { return fixture().row(name); };
  const auto id = [&](std::uint32_t s) { return st.ents.id_of(s); };
  // x falls in 60000 to 259999.
  const auto x = [&] { return static_cast<std::int32_t>(60000 + rnd() % 200000); };
  const std::uint32_t t = st.tick;
  const std::uint32_t lift = put(st, "TestLift", Team::Blue, {x(), 150000});
  st.lifts.push_back(LiftRun{id(lift), t + static_cast<std::uint32_t>(rnd() % 20), row("TestLift")});
  const std::uint32_t siege = put(st, "TestSiegeUnit", Team::Red, {x(), 400000});
  st.warps.sieges.push_back(SiegeRun{id(siege), row("TestSiege"), t + static_cast<std::uint32_t>(rnd() % 20)});
  const std::uint32_t quest = put(st, "TestQuest", Team::Blue, {x(), 180000});
  st.quests.push_back(QuestRun{id(quest), t});
  const std::uint32_t warp = put(st, "TestDecoyWarp", Team::Red, {x(), 420000});
  put(st, "TestDecoy", Team::Red, {x(), 430000});
  st.warps.magic.push_back(MagicRun{id(warp), Team::Red, row("TestDecoyWarp"), t});
  const std::uint32_t lane = put(st, "TestLane", Team::Blue, {x(), 200000});
  st.warps.lanes.push_back(LaneRun{id(lane), t + static_cast<std::uint32_t>(rnd() % 30)});
  const std::uint32_t ramp = put(st, "TestRampHero", Team::Red, {x(), 380000});
  st.warps.ramps.push_back(RampRun{id(ramp), 2, 300, st.ents.pos[ramp]});
  const std::uint32_t reroll = put(st, "TestReroll", Team::Blue, {x(), 160000});
  st.warps.rerolls.push_back(RerollRun{id(reroll), row("TestReroll"), 11, t + static_cast<std::uint32_t>(rnd() % 10)});
  const std::uint32_t rider = put(st, "TestDismount", Team::Red, {x(), 400000});
  // The mount is placed on the rider's own position.
  put(st, "TestMount", Team::Red, st.ents.pos[rider]);
  st.warps.dismounts.push_back(DismountRun{id(rider), Team::Red, row("TestDismount"), t, st.ents.pos[rider]});
  const std::uint32_t tomb = put(st, "Knight", Team::Blue, {x(), 140000});
  const std::uint32_t monster = put(st, "Knight", Team::Blue, {x(), 145000});
  // The press comes 5 to 24 ticks after the tomb is made, so some seeds save before the press and
  // some after.
  st.warps.tombs.push_back(TombRun{Team::Blue, row("TestTomb"), id(tomb), id(monster), t, t + 5 + static_cast<std::uint32_t>(rnd() % 20)});
  const std::uint32_t doctor = put(st, "TestTether", Team::Blue, {x(), 250000});
  const std::uint32_t beast = put(st, "Knight", Team::Blue, {x(), 320000});
  st.warps.tethers.push_back(TetherRun{id(doctor), id(beast), row("TestTether"), 11, t + static_cast<std::uint32_t>(rnd() % 10)});
  const std::uint32_t flag = put(st, "Knight", Team::Red, {x(), 360000});
  // The flag triggers 5 to 14 ticks after it is made.
  st.warps.flags.push_back(FlagRun{id(flag), row("TestFlag"), t, t + 5 + static_cast<std::uint32_t>(rnd() % 10)});
}

TEST(HeroRunsStatusSnapshot, BattlesWithHeroRunsLoadedAtRandomTicksRunOnAlike) {
  for (const unsigned seed : {5u, 11u, 23u}) {
    std::mt19937 rnd(seed);
    auto a = battle();
    lay_runs(*a, rnd);
    const auto save_at = static_cast<std::uint32_t>(1 + rnd() % 40);
    for (std::uint32_t k = 0; k < save_at; ++k) a->tick_once();
    // The arena is cloned, so the loaded battle has its own copy rather than sharing the
    // original's.
    auto loaded = BattleState::load(a->save(), fixture().db, a->arena.clone());
    ASSERT_TRUE(loaded) << loaded.error();
    BattleState& c = *loaded;
    // Both battles then read the same card table.
    c.cards = a->cards;
    // Ticks both battles side by side for 80 ticks, comparing hashes each tick; the first mismatch
    // stops the test, naming the seed and tick.
    for (std::uint32_t k = 0; k < 80; ++k) {
      a->tick_once();
      c.tick_once();
      ASSERT_EQ(c.state_hash(false), a->state_hash(false)) << "seed " << seed << ", tick " << a->tick;
    }
  }
}

}  // namespace hero_runs_status_snapshot_test
}  // namespace kobrant
