// Whole battles of evolved forms whose hits keep books (first-hit buffs, shield blasts,
// uppercuts, rages, winds, ghost pairs) against plain units: the same battle runs
// alike twice, and saved and loaded at random ticks it runs on with the same hashes.
#include <gtest/gtest.h>

#include <bit>
#include <random>

#include "card/card_db.hpp"
#include "combat_support.hpp"
#include "reload_support.hpp"

namespace kobrant {
namespace hitevo_battle_test {

using combat_test::Board;

const char* const kEvolved[] = {"Pekka", "Valkyrie", "Musketeer", "MiniPekka"};

void evolve(CardDb& db) {
  BuffDef rage;
  rage.hit_speed_pct = 140;
  rage.heal_per_second = 60;
  rage.hit_frequency_ms = 500;
  const auto row = static_cast<BuffRow>(db.buffs.size());
  db.buffs.push_back(rage);
  db.buff_names.push_back("EvoRage");
  const CardRow knight = *db.find("Knight");

  EvoDef fighter;
  fighter.base = knight;
  fighter.first_hit = BuffApply{row, 1500};
  fighter.uppercut = UppercutDef{2, 100, 200, 400};
  fighter.hit_rage = HitRageDef{3, BuffApply{row, 1000}};
  combat_test::card(db, "Pekka").evo = fighter;

  EvoDef shielded;
  shielded.base = knight;
  shielded.first_hit = BuffApply{row, 800};
  shielded.shield_blast = *combat_test::card(db, "Zap").spell;
  WindDef w;
  w.life_ms = 600;
  w.hit_speed_ms = 200;
  shielded.wind = w;
  combat_test::card(db, "Valkyrie").evo = shielded;
  combat_test::card(db, "Valkyrie").shield_hitpoints = 300;

  // The freeze volley stays out: where its shots land is the shots' own business.
  EvoDef rager;
  rager.base = knight;
  rager.hit_rage = HitRageDef{2, BuffApply{row, 600}};
  rager.wind = w;
  combat_test::card(db, "Musketeer").evo = rager;

  EvoDef ghost;
  ghost.base = knight;
  GhostDef g;
  g.distance = 800;
  g.pair = {PairUnit{*db.find("Skeleton")}, PairUnit{*db.find("Skeleton")}};
  ghost.ghost = g;
  ghost.first_hit = BuffApply{row, 500};
  combat_test::card(db, "MiniPekka").evo = ghost;
}

struct Fight {
  Board b;
  std::vector<EntityId> blue;
};

Fight fight() {
  Fight f{combat_test::board(evolve), {}};
  BattleState& a = *f.b.st;
  for (const char* name : kEvolved) a.cards = combat_test::let_through(a, f.b.row(name));
  f.b.clear_towers();
  for (std::int32_t k = 0; k < 4; ++k) {
    f.blue.push_back(f.b.put(Team::Blue, kEvolved[k], {40000 + 60000 * k, 150000}));
    f.b.put(Team::Red, "Knight", {40000 + 60000 * k, 190000});
    f.b.put(Team::Red, "Valkyrie", {50000 + 60000 * k, 200000});
    f.b.put(Team::Red, "Archer", {30000 + 60000 * k, 205000});
  }
  return f;
}

const auto kNoFeed = [](BattleState&, std::mt19937&) {};

TEST(HitEvoBattle, RunsAlikeTwice) {
  Fight one = fight();
  Fight two = fight();
  std::mt19937 r1(7), r2(7);
  const auto a = combat_test::hashes_until(*one.b.st, 400, r1, kNoFeed);
  const auto b = combat_test::hashes_until(*two.b.st, 400, r2, kNoFeed);
  EXPECT_EQ(a, b);
  // The fight went on: the evolved side's hits kept their books.
  EXPECT_FALSE(one.b.st->evo.first_hits.empty() && one.b.st->evo.rages.empty());
}

// `busy` gathers the books seen busy after the save.
void saved_and_loaded(unsigned seed, unsigned& busy) {
  Fight f = fight();
  BattleState& a = *f.b.st;
  std::mt19937 rnd(seed);
  const auto save_at = static_cast<std::uint32_t>(5 + rnd() % 100);
  const auto watch = [&](const BattleState& st) {
    busy |= (st.evo.first_hits.empty() ? 0u : 1u) | (st.evo.uppercuts.empty() ? 0u : 2u) |
            (st.evo.winds.empty() ? 0u : 4u) | (st.evo.uppercut_counts.empty() ? 0u : 8u) |
            (st.evo.rages.empty() ? 0u : 16u);
    for (const Spell& sp : st.spells)
      if (sp.card == f.b.row("Valkyrie")) busy |= 32u;
    for (const PendingSpawn& p : st.spawn_queue)
      if (p.card == f.b.row("Skeleton")) busy |= 64u;
  };
  EXPECT_TRUE(combat_test::reloads_alike(f.b, a, save_at, save_at + 250, rnd, kNoFeed, watch)) << "seed " << seed;
}

TEST(HitEvoBattle, LoadedAtRandomTicksRunsOnAlike) {
  unsigned busy = 0;
  for (const unsigned seed : {3u, 11u, 23u}) saved_and_loaded(seed, busy);
  EXPECT_EQ(std::popcount(busy), 7) << busy;  // between them the battles keep every kind of book
}

}  // namespace hitevo_battle_test
}  // namespace kobrant
