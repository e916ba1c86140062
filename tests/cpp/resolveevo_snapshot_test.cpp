// Battles of evolved forms whose Resolve runs (kill buffs, attack areas, souls, rage ghosts and a
// drilling army) are busy, saved and loaded at random ticks: the loaded battle runs on with the
// same hashes.
#include <gtest/gtest.h>

#include <bit>
#include <random>

#include "card/card_db.hpp"
#include "combat_support.hpp"
#include "four_evolved.hpp"
#include "reload_support.hpp"

namespace kobrant {
namespace resolveevo_snapshot_test {

using combat_test::Board;

const auto& kEvolved = kFourEvolved;

void evolve(CardDb& db) { four_evolved(db); }

// `busy` gathers the run lists seen busy after the save.
void saved_and_loaded(unsigned seed, unsigned& busy) {
  Board b = combat_test::board(evolve);
  BattleState& a = *b.st;
  for (const char* name : kEvolved) a.cards = combat_test::let_through(a, b.row(name));
  b.clear_towers();
  std::vector<EntityId> blue;
  for (std::int32_t k = 0; k < 4; ++k) {
    blue.push_back(b.put(Team::Blue, kEvolved[k], {40000 + 60000 * k, 150000}));
    b.put(Team::Red, "Knight", {40000 + 60000 * k, 200000});
    b.put(Team::Red, "Knight", {50000 + 60000 * k, 210000});
  }
  std::mt19937 rnd(seed);
  const auto save_at = static_cast<std::uint32_t>(10 + rnd() % 120);
  // A soul now and then for the Musketeer, as a drained spawner's death would leave one.
  const auto feed = [&](BattleState& st, std::mt19937& r) {
    if (r() % 7 == 0 && st.ents.is_live(blue[2])) st.evo.souls.push_back(IdU32{blue[2], st.tick + r() % 10});
  };
  const auto watch = [&](const BattleState& st) {
    busy |= (st.evo.souls.empty() ? 0u : 1u) | (st.evo.rage_ghosts.empty() ? 0u : 2u) |
            (st.evo.drills.empty() || st.evo.drills[0].next == 0 ? 0u : 4u);
    for (const Spell& sp : st.spells)
      if (sp.card == b.row("Valkyrie") && std::holds_alternative<AttachedMotion>(sp.motion)) busy |= 16u;
    for (const EntityId id : blue)
      if (st.ents.is_live(id) && st.ents.hide[id.index] == HideState::Hidden) busy |= 8u;
  };
  EXPECT_TRUE(combat_test::reloads_alike(b, a, save_at, save_at + 120, rnd, feed, watch)) << "seed " << seed;
}

TEST(ResolveEvoSnapshot, LoadedAtRandomTicksRunsOnAlike) {
  unsigned busy = 0;
  for (const unsigned seed : {3u, 17u, 29u}) saved_and_loaded(seed, busy);
  EXPECT_EQ(std::popcount(busy), 5) << busy;  // between them the battles run on with every kind of run
}

}  // namespace resolveevo_snapshot_test
}  // namespace kobrant
