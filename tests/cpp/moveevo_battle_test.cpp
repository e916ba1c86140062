// Whole battles of evolved forms whose Move-phase steps run (a sniper, a spear thrower, a ram, a
// stage fighter and a wind carrier) against ordinary troops: they fight on, run alike twice, and
// a battle saved and loaded at random ticks runs on with the same hashes.
#include <gtest/gtest.h>

#include <bit>
#include <random>

#include "card/card_db.hpp"
#include "combat/combat.hpp"
#include "combat_support.hpp"
#include "reload_support.hpp"

namespace kobrant {
namespace moveevo_battle_test {

using combat_test::Board;

const char* const kEvolved[] = {"Musketeer", "Archer", "Prince", "MiniPekka", "Valkyrie"};

void evolve(CardDb& db) {
  BuffDef gust;
  gust.speed_pct = -30;
  const auto row = static_cast<BuffRow>(db.buffs.size());
  db.buffs.push_back(gust);
  db.buff_names.push_back("EvoGust");
  BuffDef tail;
  tail.speed_pct = 120;
  db.buffs.push_back(tail);
  db.buff_names.push_back("EvoTail");
  const CardRow knight = *db.find("Knight");

  EvoDef sniper;
  sniper.base = knight;
  // A reach past the lane's far end: an aimed sniper fires where it stands.
  sniper.snipe = SnipeDef{3, 90000, 250000, 2000, 4000, true, true, 270000, 800, 300, 100};
  combat_test::card(db, "Musketeer").evo = sniper;

  EvoDef spear;
  spear.base = knight;
  spear.spear = SpearDef{};
  spear.spear->min = 5000;
  spear.spear->max = 120000;
  spear.spear->speed = 800;
  spear.spear->damage = 120;
  spear.spear->cooldown_ms = 1500;
  spear.spear->trail_first_ms = 100;
  spear.spear->trail_every_ms = 100;
  combat_test::card(db, "Archer").evo = spear;
  // The spear's trail and landing cast the thrower's landing area.
  combat_test::card(db, "Archer").projectile_area = combat_test::card(db, "Zap").spell;
  // Sturdy enough to keep throwing after the first clash.
  combat_test::card(db, "Archer").hitpoints = 3000;

  EvoDef ram;
  ram.base = knight;
  ram.ram = RamDef{RamPushDef{100, 20000, 20000, 1000, 150}};
  combat_test::card(db, "Prince").evo = ram;
  // A short run-up, so that the ram charges into the fight it walks to.
  combat_test::card(db, "Prince").charge->range_raw = 60;

  EvoDef stages;
  stages.base = knight;
  stages.stages = StagesDef{{100, 120, 140, 160}, {30, 60, 90}, 3, 1500};
  combat_test::card(db, "MiniPekka").evo = stages;

  EvoDef wind;
  wind.base = knight;
  wind.wind = WindDef{30000, 20000, 30000, 8000, 400, 1000, BuffApply{row, 600}, BuffApply{static_cast<BuffRow>(row + 1), 600}};
  combat_test::card(db, "Valkyrie").evo = wind;
}

struct Armies {
  Board b = combat_test::board(evolve);
  std::vector<EntityId> blue;
  Armies() {
    BattleState& st = *b.st;
    for (const char* name : kEvolved) st.cards = combat_test::let_through(st, b.row(name));
    b.clear_towers();
    // Within sight of each other, but for the sniper, which stands back in its lane, and the
    // ram, whose foes stand behind a cannon farther off so that it charges first.
    for (std::int32_t k = 0; k < 5; ++k) {
      const std::int32_t x = 40000 + 60000 * k;
      blue.push_back(b.put(Team::Blue, kEvolved[k], {x, k == 0 ? 100000 : 180000 + 10000 * (k % 2)}));
      b.put(Team::Red, "Knight", {x, k == 2 ? 320000 : 250000});
      b.put(Team::Red, k % 2 ? "Giant" : "Valkyrie", {x + 10000, 340000});
    }
    b.put(Team::Red, "Cannon", {160000, 275000});
    // The records a unit of each form carries from its creation.
    st.evo.snipers.emplace_back(blue[0], std::uint8_t{3}, std::nullopt);
    st.evo.spears.emplace_back(blue[1], 0);
    st.evo.rams.push_back(RamState{blue[2], std::nullopt, {}, false});
    st.evo.stages.emplace_back(blue[3], st.tick);
    open_wind(st);
  }
  void open_wind(BattleState& st) const {
    const EntityId v = blue[4];
    if (!st.ents.is_live(v)) return;
    st.evo.winds.push_back(WindState{v, Team::Blue, st.ents.card[v.index], st.ents.pos[v.index], 8000, 0, std::nullopt});
  }
};

// Now and then a fresh wind, as a new carrier would bring, and a stage hit's mark.
auto feed_of(const Armies& a) {
  return [&a](BattleState& st, std::mt19937& r) {
    if (r() % 60 == 0) a.open_wind(st);
    if (r() % 9 == 0 && st.ents.is_live(a.blue[3]) && st.ents.attack_phase[a.blue[3].index] != AttackPhase::Idle)
      st.ents.combo_ix[a.blue[3].index] = static_cast<std::uint8_t>(1 + r() % 3);
  };
}

TEST(MoveEvoBattle, FightsOnAndRunsAlikeTwice) {
  Armies one, two;
  std::mt19937 r1(5), r2(5);
  const auto h1 = combat_test::hashes_until(*one.b.st, 1200, r1, feed_of(one));
  const auto h2 = combat_test::hashes_until(*two.b.st, 1200, r2, feed_of(two));
  EXPECT_EQ(h1, h2);
  // The fight went somewhere: units fell.
  std::uint32_t alive = 0;
  for (std::uint32_t s = 0; s < one.b.st->ents.slot_count(); ++s) alive += one.b.st->ents.alive[s] ? 1 : 0;
  EXPECT_LT(alive, 16u);
}

// The sniper aims in the Move phase and holds its aim through the next Target phase, so the
// Attack phase fires the snipe: a shot is spent, and the unit aimed at takes the snipe's damage.
TEST(MoveEvoBattle, AnAimedSniperFiresAndItsShotLands) {
  Armies a;
  BattleState& st = *a.b.st;
  const EntityId sniper = a.blue[0];
  const auto snipe_shot = [&]() -> const Projectile* {
    for (const Projectile& p : st.projectiles)
      if (p.firer == sniper) return &p;
    return nullptr;
  };
  while (st.tick < 400 && std::get<1>(st.evo.snipers.at(0)) == 3) st.tick_once();
  ASSERT_EQ(std::get<1>(st.evo.snipers.at(0)), 2) << "no snipe by tick " << st.tick;
  const Projectile* shot = snipe_shot();
  ASSERT_NE(shot, nullptr);
  const EntityId victim = shot->target;
  EXPECT_EQ(std::get<2>(st.evo.snipers.at(0)), victim);
  EXPECT_EQ(shot->damage, scaled_by_level(*a.b.db, st.ents.card[sniper.index], st.ents.level[sniper.index], 300));
  const std::int32_t hp = st.ents.hp[victim.index];
  const std::int32_t damage = shot->damage;
  for (int i = 0; i < 100 && snipe_shot() != nullptr; ++i) st.tick_once();
  ASSERT_EQ(snipe_shot(), nullptr);
  ASSERT_TRUE(st.ents.is_live(victim));
  EXPECT_LE(st.ents.hp[victim.index], hp - damage);
}

// `busy` gathers the run kinds seen busy after the save.
void saved_and_loaded(unsigned seed, unsigned& busy) {
  Armies a;
  BattleState& st = *a.b.st;
  std::mt19937 rnd(seed);
  const auto save_at = static_cast<std::uint32_t>(st.tick + 20 + rnd() % 200);
  std::optional<std::uint8_t> shots_at_save;
  const auto watch = [&](const BattleState& s) {
    // A snipe fired after the save: a shot spent.
    for (const SniperAmmo& r : s.evo.snipers) {
      if (!shots_at_save) shots_at_save = std::get<1>(r);
      busy |= std::get<1>(r) < *shots_at_save ? 1u : 0u;
    }
    for (const IdI32& r : s.evo.spears)
      // Ready to throw, or winding down from a throw.
      if (s.ents.is_live(r.first) && (s.ents.attack_seq[r.first.index] == 1 || r.second > 0)) busy |= 2u;
    for (const RamState& r : s.evo.rams) busy |= r.struck.empty() ? 0u : 4u;
    for (const IdU32& r : s.evo.stages) busy |= r.second + 1 >= s.tick && r.second > 0 ? 8u : 0u;
    busy |= s.evo.winds.empty() ? 0u : 16u;
  };
  EXPECT_TRUE(combat_test::reloads_alike(a.b, st, save_at, save_at + 300, rnd, feed_of(a), watch)) << "seed " << seed;
}

TEST(MoveEvoBattle, LoadedAtRandomTicksRunsOnAlike) {
  unsigned busy = 0;
  for (const unsigned seed : {2u, 11u, 23u, 41u}) saved_and_loaded(seed, busy);
  EXPECT_EQ(std::popcount(busy), 5) << busy;  // between them the battles run on with every kind of run
}

}  // namespace moveevo_battle_test
}  // namespace kobrant
