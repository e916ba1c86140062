// Whole battles with evolved units made through the Spawn phase: a hiding building that sends
// rings as it surfaces, a cannon that lays a barrage, a spawner with waves of its own and a spell
// that casts its decoy, fighting ordinary troops. The battle is the same run twice, and a battle
// saved and loaded at random ticks runs on with the same hashes.
#include <gtest/gtest.h>

#include <bit>
#include <random>

#include "card/card_db.hpp"
#include "evo_spawn_support.hpp"
#include "reload_support.hpp"

namespace kobrant {
namespace spawnring_battle_test {

using combat_test::Board;

const char* const kEvolved[] = {"Tesla", "Cannon", "Witch"};

void evolve(CardDb& db) {
  const auto stop = static_cast<BuffRow>(db.buffs.size());
  BuffDef slow;
  slow.speed_pct = -50;
  db.buffs.push_back(slow);
  db.buff_names.push_back("RingSlow");

  EvoDef tesla;
  tesla.base = *db.find("Tesla");
  RingDef ring;
  ring.min_radius = 9000;
  ring.max_radius = 90000;
  ring.life_ms = 1000;
  ring.hits_ground = true;
  ring.hits_air = true;
  ring.damage = 60;
  ring.crown_hit = 20;
  ring.stop = BuffApply{stop, 800};
  tesla.ring = ring;
  combat_test::card(db, "Tesla").evo = tesla;

  EvoDef cannon;
  cannon.base = *db.find("Cannon");
  BarrageDef barrage = combat_test::ground_barrage(
      {BarrageBomb{90000, 54000, 600}, BarrageBomb{144000, 72000, 900}, BarrageBomb{234000, 36000, 300}}, 90);
  SpellHit& hit = *barrage.shot.shape.get<shape::Projectile>()->hit;
  hit.only_enemies = true;
  hit.buff = BuffApply{stop, 500};
  barrage.crown_damage = 30;
  cannon.barrage = barrage;
  combat_test::card(db, "Cannon").evo = cannon;

  EvoDef witch;
  witch.base = *db.find("Witch");
  witch.soul_drain = SoulDrainDef{500, BuffApply{stop, 0}, WitchWaves{700, 2500, 2}};
  combat_test::card(db, "Witch").evo = witch;

  EvoDef fireball;
  fireball.base = *db.find("Fireball");
  fireball.mirror = *db.find("Arrows");
  combat_test::card(db, "Fireball").evo = fireball;
}

// Put down already deployed.
PendingSpawn entry(const Board& b, Team team, const char* name, Vec2 at) { return combat_test::queued(b, team, name, at, 0); }

Board battle() {
  Board b = combat_test::board(evolve);
  BattleState& st = *b.st;
  for (const char* name : kEvolved) st.cards = combat_test::let_through(st, b.row(name));
  b.clear_towers();
  st.spawn_queue.push_back(entry(b, Team::Blue, "Tesla", {100000, 150000}));
  st.spawn_queue.push_back(entry(b, Team::Blue, "Cannon", {220000, 150000}));
  st.spawn_queue.push_back(entry(b, Team::Blue, "Witch", {160000, 130000}));
  for (std::int32_t k = 0; k < 4; ++k) st.spawn_queue.push_back(entry(b, Team::Red, "Knight", {60000 + 60000 * k, 260000}));
  return b;
}

// Now and then a fresh wave of red troops, another evolved cannon or an evolved spell, as plays
// would queue them.
auto feeder(const Board& b) {
  return [&b](BattleState& st, std::mt19937& r) {
    const auto roll = r() % 40;
    if (roll == 0) st.spawn_queue.push_back(entry(b, Team::Red, "Knight", {static_cast<std::int32_t>(40000 + r() % 240000), 250000}));
    if (roll == 1) st.spawn_queue.push_back(entry(b, Team::Red, "Minions", {static_cast<std::int32_t>(40000 + r() % 240000), 240000}));
    if (roll == 2) st.spawn_queue.push_back(entry(b, Team::Blue, "Cannon", {static_cast<std::int32_t>(60000 + r() % 200000), 140000}));
    if (roll == 3) {
      PendingSpawn spell = entry(b, Team::Blue, "Fireball", {static_cast<std::int32_t>(40000 + r() % 100000), 250000});
      spell.deploy_ms.reset();
      st.spawn_queue.push_back(spell);
    }
  };
}

TEST(SpawnringBattle, IsTheSameRunTwice) {
  Board one = battle();
  Board two = battle();
  std::mt19937 r1(11);
  std::mt19937 r2(11);
  const auto h1 = combat_test::hashes_until(*one.st, 900, r1, feeder(one));
  const auto h2 = combat_test::hashes_until(*two.st, 900, r2, feeder(two));
  EXPECT_EQ(h1, h2);
  // The battle fought: red units fell and blue units were made by the evolved spawner.
  std::uint32_t made = 0;
  for (std::uint32_t s = 0; s < one.st->ents.slot_count(); ++s)
    if (one.st->ents.alive[s] && one.st->ents.team[s] == Team::Blue && one.st->ents.spawned_by[s]) ++made;
  EXPECT_GT(made, 0u);
}

void saved_and_loaded(unsigned seed, unsigned& busy) {
  Board b = battle();
  BattleState& a = *b.st;
  std::mt19937 rnd(seed);
  const auto save_at = static_cast<std::uint32_t>(20 + rnd() % 200);
  const std::uint16_t cannon = b.row("Cannon");
  const std::uint16_t decoy = b.row("Arrows");
  const auto watch = [&](const BattleState& st) {
    busy |= (st.evo.rings.empty() ? 0u : 1u) | (st.evo.witch_waves.empty() ? 0u : 2u);
    for (const RingRun& r : st.evo.rings)
      if (!r.taken.empty()) busy |= 4u;
    for (const Spell& sp : st.spells) {
      if (sp.card == cannon && std::holds_alternative<FlightMotion>(sp.motion)) busy |= 8u;
      if (sp.card == decoy) busy |= 16u;
    }
  };
  EXPECT_TRUE(combat_test::reloads_alike(b, a, save_at, save_at + 400, rnd, feeder(b), watch)) << "seed " << seed;
}

TEST(SpawnringBattle, LoadedAtRandomTicksRunsOnAlike) {
  unsigned busy = 0;
  for (const unsigned seed : {2u, 19u, 31u, 47u}) saved_and_loaded(seed, busy);
  EXPECT_EQ(std::popcount(busy), 5) << busy;  // rings that hit, barrages, waves and decoys after the saves
}

}  // namespace spawnring_battle_test
}  // namespace kobrant
