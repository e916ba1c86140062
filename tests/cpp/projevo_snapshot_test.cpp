// Battles with uppercut and dart poison runs put on them now and then, saved and loaded at random
// ticks: the loaded battle runs on with the same hashes.
#include <gtest/gtest.h>

#include <bit>
#include <random>

#include "card/card_db.hpp"
#include "combat_support.hpp"

namespace kobrant {
namespace projevo_snapshot_test {

using combat_test::Board;

// Gives the Archer an evo whose dart poison hits ground and air, with three damage steps of 60, 90
// and 150.
Board poison_board() {
  return combat_test::board([](CardDb& db) {
    DartPoisonDef d;
    d.checks = {1, 2, 4};
    d.damages = {60, 90, 150};
    d.interval_ms = 500;
    d.tower_ms = 1500;
    d.radius = 18000;
    d.first_ms = 100;
    d.delay_ms = 300;
    d.hits_ground = true;
    d.hits_air = true;
    d.crown_pct = 35;
    EvoDef e;
    e.dart_poison = d;
    combat_test::card(db, "Archer").evo = e;
  });
}

// New runs now and then, as the attack code and landing darts would leave them.
void press(BattleState& st, std::mt19937& rnd, std::uint16_t darter) {
  // Acts on about one call in seven and picks any live unit with hitpoints.
  if (rnd() % 7 != 0) return;
  std::vector<EntityId> live;
  for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s)
    if (st.ents.alive[s] && st.ents.hp[s] > 0) live.push_back(st.ents.id_of(s));
  if (live.empty()) return;
  const EntityId v = live[rnd() % live.size()];
  const std::uint32_t now = st.tick;
  if (rnd() % 2 == 0) {
    // Only troops get uppercuts; the draw is spent either way, so both battles stay in step.
    if (st.ents.kind[v.index] != EntityKind::Troop) return;
    const std::uint32_t from = now + static_cast<std::uint32_t>(rnd() % 8);
    st.evo.uppercuts.push_back(
        UppercutRun{v, now, static_cast<std::int32_t>(50 + rnd() % 400), from, from + static_cast<std::uint32_t>(rnd() % 12), std::nullopt});
    st.evo.uppercut_counts.push_back({v, static_cast<std::uint8_t>(1 + rnd() % 3)});
    return;
  }
  // The poison comes from the victim's enemy team, at level 11.
  const Team poisoner = st.ents.team[v.index] == Team::Blue ? Team::Red : Team::Blue;
  st.add_poison_stack(v, poisoner, darter, 11);
}

void saved_and_loaded(unsigned seed, unsigned& busy) {
  Board b = poison_board();
  BattleState& a = *b.st;
  const std::uint16_t darter = b.row("Archer");
  a.cards = combat_test::let_through(a, darter);
  for (std::int32_t k = 0; k < 4; ++k) {
    b.put(Team::Blue, k % 2 ? "Archer" : "Knight", {60000 + 60000 * k, 200000});
    b.put(Team::Red, k % 2 ? "Knight" : "Archer", {60000 + 60000 * k, 330000});
  }
  std::mt19937 rnd(seed);
  // Saves after 10 to 129 ticks and then runs both battles 120 more.
  const auto save_at = static_cast<std::uint32_t>(10 + rnd() % 120);
  const std::uint32_t end = save_at + 120;
  for (std::uint32_t t = 0; t < save_at; ++t) {
    press(a, rnd, darter);
    a.tick_once();
  }
  auto loaded = BattleState::load(a.save(), b.db, a.arena.clone());
  ASSERT_TRUE(loaded) << loaded.error();
  BattleState& c = *loaded;
  c.cards = a.cards;
  std::mt19937 rnd_c = rnd;
  for (std::uint32_t t = save_at; t < end; ++t) {
    press(a, rnd, darter);
    a.tick_once();
    // Bit 1 is an uppercut run, 2 a pinned one, 4 a poison with an end tick and 8 a poison hit
    // with victims.
    busy |= a.evo.uppercuts.empty() ? 0u : 1u;
    for (const UppercutRun& r : a.evo.uppercuts)
      if (r.pin) busy |= 2u;
    for (const PoisonRun& r : a.evo.poisons) {
      if (r.until) busy |= 4u;
      for (const PoisonHit& h : r.hits)
        if (!h.victims.empty()) busy |= 8u;
    }
    press(c, rnd_c, darter);
    c.tick_once();
    ASSERT_EQ(c.state_hash(false), a.state_hash(false)) << "seed " << seed << ", tick " << t;
  }
}

TEST(ProjectileEvoSnapshot, LoadedAtRandomTicksRunsOnAlike) {
  unsigned busy = 0;
  for (const unsigned seed : {3u, 17u, 42u}) saved_and_loaded(seed, busy);
  // Four bits set means all four kinds of run were seen across the seeds.
  EXPECT_EQ(std::popcount(busy), 4) << busy;  // pushes, pins, tower poisons and picked hits all ran
}

}  // namespace projevo_snapshot_test
}  // namespace kobrant
