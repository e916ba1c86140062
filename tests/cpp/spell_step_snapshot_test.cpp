// Battles in which evolved cards' spells land early in the Path phase, saved and loaded at random
// ticks: the loaded battle runs on with the same hashes as the one that went on.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "combat_support.hpp"
#include "spell/cast.hpp"

namespace kobrant {
namespace spell_step_snapshot_test {

using combat_test::Board;

const char* const kCast[] = {"Fireball", "Snowball", "GoblinBarrel"};

// Decided from the state alone so that both copies of a battle cast alike: every 15th tick one of
// the evolved spells is cast on the first live troop of the side that is not casting.
void cast_due(BattleState& st, const Board& b) {
  if (st.tick % 15 != 0) return;
  const Team caster = st.tick % 30 == 0 ? Team::Blue : Team::Red;
  for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s) {
    if (!st.ents.alive[s] || st.ents.team[s] == caster || st.ents.kind[s] != EntityKind::Troop) continue;
    const char* card = kCast[st.tick / 15 % 3];
    ASSERT_TRUE(spell::cast(*b.db, st.calib, st.arena, caster, b.row(card), 11, st.ents.pos[s], st.tick, st.spells));
    return;
  }
}

void saved_and_loaded(unsigned seed) {
  Board b = combat_test::board([](CardDb& db) {
    combat_test::card(db, "Fireball").evo = EvoDef{};
    combat_test::card(db, "Fireball").evo->barrage = BarrageDef{};
    combat_test::card(db, "Snowball").evo = EvoDef{};
    combat_test::card(db, "GoblinBarrel").evo = EvoDef{};
  });
  BattleState& a = *b.st;
  for (const Team side : {Team::Blue, Team::Red}) {
    const std::int32_t y = side == Team::Blue ? 150000 : 420000;
    for (const std::int32_t x : {80000, 160000, 240000}) b.put(side, x == 160000 ? "Giant" : "Knight", {x, y});
  }
  std::mt19937 rnd(seed);
  const std::uint32_t end = 400;
  const auto save_at = static_cast<std::uint32_t>(20 + rnd() % 300);
  for (std::uint32_t t = 0; t < save_at; ++t) {
    cast_due(a, b);
    a.tick_once();
  }
  auto loaded = BattleState::load(a.save(), b.db, a.arena.clone());
  ASSERT_TRUE(loaded) << loaded.error();
  BattleState& c = *loaded;
  bool slowed = false;
  for (std::uint32_t t = save_at; t < end; ++t) {
    cast_due(a, b);
    a.tick_once();
    cast_due(c, b);
    c.tick_once();
    ASSERT_EQ(c.state_hash(false), a.state_hash(false)) << "seed " << seed << ", tick " << t;
    for (std::uint32_t s = 0; s < a.ents.slot_count(); ++s)
      slowed = slowed || (a.ents.alive[s] && a.ents.buff(s, 0).id != 0);
  }
  EXPECT_TRUE(slowed) << "seed " << seed << ": no evolved spell landed after the save at " << save_at;
}

TEST(SpellStepSnapshot, EvolvedSpellsLandingEarlyLoadAtRandomTicksAndRunOnAlike) {
  for (const unsigned seed : {3u, 5u, 17u, 29u}) saved_and_loaded(seed);
}

}  // namespace spell_step_snapshot_test
}  // namespace kobrant
