// Whole battles of evolved forms whose shots do more in flight: line shots and spark carriers
// that burst into fireworks, darts that poison, shots that put a unit down where they land, and
// an evolved chain. They fight ordinary units to a fixed end, run alike twice, and run on with
// the same hashes when saved and loaded at random ticks.
#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <variant>

#include "card/card_db.hpp"
#include "combat_support.hpp"
#include "reload_support.hpp"

namespace kobrant {
namespace flightevo_battle_test {

using combat_test::Board;
using combat_test::card;

const char* const kEvolved[] = {"Musketeer", "Archer", "BlowdartGoblin", "Wizard", "ElectroWizard"};
constexpr std::size_t kChainer = 4;

AttachedArea burst(std::int32_t damage) {
  AttachedArea a;
  a.hit.damage = damage;
  a.hit.radius = 1500;
  a.hit.hits_ground = true;
  a.hit.hits_air = true;
  a.hit.only_enemies = true;
  a.life_ms = 400;
  a.hit_speed_ms = 200;
  a.stay = true;
  return a;
}

void evolve(CardDb& db) {
  const CardRow knight = *db.find("Knight");
  const FireworksDef fireworks{burst(40), burst(20)};

  // A fan of three line shots that burst where their lines end.
  CardDef& musketeer = card(db, "Musketeer");
  RangeShotDef line;
  line.range = 7 * 18000;
  line.reach = 900;
  line.hits_air = line.hits_ground = true;
  line.only_enemies = true;
  musketeer.range_shot = line;
  musketeer.multiple_projectiles = 3;
  EvoDef lines;
  lines.base = knight;
  lines.fireworks = fireworks;
  musketeer.evo = lines;

  // A spark carrier that bursts where it lands.
  CardDef& archer = card(db, "Archer");
  archer.spark = SparkDef{5, 20, 60, 40, 5400, 900, true, true, true};
  EvoDef carrier;
  carrier.base = knight;
  carrier.fireworks = fireworks;
  archer.evo = carrier;

  EvoDef dart;
  dart.base = knight;
  DartPoisonDef poison;
  poison.checks = {1, 3, 5};
  poison.damages = {15, 30, 45};
  poison.interval_ms = 500;
  poison.tower_ms = 2000;
  poison.radius = 1200;
  poison.first_ms = 100;
  poison.delay_ms = 100;
  poison.hits_ground = true;
  dart.dart_poison = poison;
  card(db, "BlowdartGoblin").evo = dart;

  EvoDef spawner;
  spawner.base = knight;
  spawner.shot_spawn = ShotSpawnDef{FormUnit{*db.find("Skeletons")}, 300};
  card(db, "Wizard").evo = spawner;

  CardDef& chainer = card(db, "ElectroWizard");
  chainer.chain_hit = ChainHitDef{2, 30000};
  EvoDef chain;
  chain.base = knight;
  chain.chain = EvoChainDef{1, 30000, 3, 2, 60, 20, false};
  chainer.evo = chain;
}

struct Battle {
  Board b;
  std::vector<EntityId> blue;
  explicit Battle(const combat_test::CalibEdit& calib = {}) : b(combat_test::board(evolve, calib)) {
    BattleState& a = *b.st;
    for (const char* name : kEvolved) a.cards = combat_test::let_through(a, b.row(name));
    b.clear_towers();
    for (std::int32_t k = 0; k < 5; ++k) {
      blue.push_back(b.put(Team::Blue, kEvolved[k], {30000 + 60000 * k, 150000}));
      // Weaker foes, so that the evolved ones fire long enough to show every kind of shot.
      b.put(Team::Red, "Knight", {30000 + 60000 * k, 200000}, 3);
      b.put(Team::Red, k % 2 == 0 ? "Valkyrie" : "Musketeer", {40000 + 60000 * k, 215000}, 3);
    }
  }
  // The evolved chain's first shot, as its attack would launch it: a chain that remembers.
  void feed(BattleState& st) const {
    for (Projectile& p : st.projectiles)
      if (p.chain && !p.chain->evo && p.firer == blue[kChainer]) p.chain->evo = EvoHop{0, st.tick};
  }
};

constexpr std::uint32_t kEnd = 600;

TEST(FlightEvoBattle, RunsAlikeTwice) {
  Battle one, two;
  std::mt19937 r1(5), r2(5);
  const auto feed = [](const Battle& b) { return [&b](BattleState& st, std::mt19937&) { b.feed(st); }; };
  const auto a = combat_test::hashes_until(*one.b.st, kEnd, r1, feed(one));
  const auto c = combat_test::hashes_until(*two.b.st, kEnd, r2, feed(two));
  EXPECT_EQ(a, c);
  // The fight went on: some of each side fell.
  std::size_t live = 0;
  for (std::uint32_t s = 0; s < one.b.st->ents.slot_count(); ++s) live += one.b.st->ents.alive[s] ? 1 : 0;
  EXPECT_LT(live, one.b.st->ents.slot_count());
}

// `busy` gathers what was seen in flight after the save.
void saved_and_loaded(unsigned seed, const combat_test::CalibEdit& calib, unsigned& busy) {
  Battle f(calib);
  BattleState& a = *f.b.st;
  std::mt19937 rnd(seed);
  const auto save_at = static_cast<std::uint32_t>(20 + rnd() % 200);
  const auto feed = [&](BattleState& st, std::mt19937&) { f.feed(st); };
  const auto watch = [&](const BattleState& st) {
    busy |= st.evo.poisons.empty() ? 0u : 1u;
    for (const Projectile& p : st.projectiles) {
      if (p.chain && p.chain->evo && p.chain->evo->n > 0) busy |= 2u;
      if (p.carrier) busy |= 4u;
      if (p.straight) busy |= 8u;
      if (p.release) busy |= 16u;
    }
    for (const Spell& sp : st.spells)
      if (const auto* m = std::get_if<AttachedMotion>(&sp.motion)) busy |= m->part == 253 ? 32u : m->part == 252 ? 64u : 0u;
    // The units the Wizard's shots put down.
    for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s)
      if (st.ents.alive[s] && st.ents.team[s] == Team::Blue && st.ents.card[s] == f.b.row("Skeletons")) busy |= 128u;
  };
  EXPECT_TRUE(combat_test::reloads_alike(f.b, a, save_at, save_at + 250, rnd, feed, watch)) << "seed " << seed;
}

TEST(FlightEvoBattle, LoadedAtRandomTicksRunsOnAlike) {
  // The shipped laws, then evolved hops that move on the tick they are made and wait two ticks.
  const combat_test::CalibEdit laws[] = {{}, [](Calib& c) {
                                           c.evo_chain_hop_first_step = EvoChainHopFirstStep::Client15535CreationTick;
                                           c.evo_chain_hop_wait = EvoChainHopWait::Client15535TwoTicks;
                                         }};
  for (const auto& law : laws) {
    unsigned busy = 0;
    for (const unsigned seed : {4u, 19u, 31u}) saved_and_loaded(seed, law, busy);
    EXPECT_EQ(std::popcount(busy), 8) << busy;  // between them the battles run on with every kind of shot
  }
}

}  // namespace flightevo_battle_test
}  // namespace kobrant
