// Whole battles with evolved cages, net throwers and a soul drainer fighting ordinary units, on a
// board without crown towers: the battle fights on for a fixed long run, is the same run twice, and a copy saved and loaded at a random tick runs on
// with the same hashes while the cages, nets, releases and soul gates are busy.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <random>

#include "card/card_db.hpp"
#include "combat_support.hpp"
#include "reload_support.hpp"

namespace kobrant {
namespace cagenet_battle_test {

using combat_test::Board;

constexpr const char* kCage = "Cannon";
constexpr const char* kNetter = "Archer";
constexpr const char* kDrainer = "Witch";

void evolve(CardDb& db) {
  const auto hide = static_cast<BuffRow>(db.buffs.size());
  BuffDef h;
  h.invisible = true;
  db.buffs.push_back(h);
  db.buff_names.push_back("TestCageHide");
  const auto snare = static_cast<BuffRow>(db.buffs.size());
  BuffDef s;
  s.speed_pct = -60;
  db.buffs.push_back(s);
  db.buff_names.push_back("TestSnare");
  const auto heal = static_cast<BuffRow>(db.buffs.size());
  BuffDef he;
  he.heal_per_second = 200;
  he.hit_frequency_ms = 500;
  db.buffs.push_back(he);
  db.buff_names.push_back("TestDrainHeal");

  EvoDef cage;
  cage.cage = CageDef{60000, 100, 300, 120, 500, 1500, hide};
  combat_test::card(db, kCage).evo = cage;
  EvoDef net;
  net.net = NetDef{90000, 2500, 0, 200, 900, 500, BuffApply{snare, 2000}};
  combat_test::card(db, kNetter).evo = net;
  EvoDef drain;
  drain.soul_drain = SoulDrainDef{500, BuffApply{heal, 1000}, WitchWaves{600000, 1000, 2}};
  combat_test::card(db, kDrainer).evo = drain;
}

// Each side's cage, net thrower and drainer stand at these points, made again when gone.
const std::array<std::pair<const char*, Vec2>, 3> kBlueHome = {
    {{kCage, {90000, 200000}}, {kNetter, {110000, 170000}}, {kDrainer, {70000, 180000}}}};
const std::array<std::pair<const char*, Vec2>, 3> kRedHome = {
    {{kCage, {230000, 380000}}, {kNetter, {210000, 400000}}, {"Knight", {250000, 390000}}}};

// Makes a side's evolved units that are gone, each with its runs; a net thrower made without its
// run gets one here.
void restock(BattleState& st, const Board& b, Team team) {
  for (const auto& [name, at] : team == Team::Blue ? kBlueHome : kRedHome) {
    const std::uint16_t row = b.row(name);
    bool there = false;
    for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s)
      there |= st.ents.alive[s] && st.ents.card[s] == row && st.ents.team[s] == team;
    if (there) continue;
    const EntityKind kind = b.db->card(row).kind == CardKind::Building ? EntityKind::Building : EntityKind::Troop;
    const auto made = st.spawn_now(team, row, 11, at.x, at.y, kind, true);
    if (!made) continue;
    st.ents.deploy_ms[made->index] = 0;
    const EntityId id = *made;
    const bool open = std::any_of(st.evo.nets.begin(), st.evo.nets.end(), [&](const NetRun& r) { return r.id == id; });
    if (row == b.row(kNetter) && !open) st.evo.nets.push_back(NetRun{id, 0, std::nullopt, 0, std::nullopt});
  }
}

struct Battle {
  Board b;
  Battle() : b(combat_test::board(evolve)) {
    BattleState& st = *b.st;
    for (const char* name : {kCage, kNetter, kDrainer}) st.cards = combat_test::let_through(st, b.row(name));
    // No crowns to take: the battle fights on for as long as the test runs it.
    b.clear_towers();
    restock(st, b, Team::Blue);
    restock(st, b, Team::Red);
  }
};

// Fresh ground troops now and then walk into a cage's reach; a cage is struck down now and then
// with its captive in hand, and a drainer's unit falls, as an enemy's blows would; gone evolved
// units are made again.
void feed(BattleState& st, std::mt19937& rnd, const Board& b) {
  const auto r = static_cast<unsigned>(rnd());
  std::uint32_t live = 0;
  for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s) live += st.ents.alive[s] ? 1 : 0;
  if (r % 9 == 0 && live < 40 && !st.evo.cages.empty()) {
    const EntityId cage = st.evo.cages[rnd() % st.evo.cages.size()].cage;
    if (!st.ents.is_live(cage)) return;
    const Vec2 at = st.ents.pos[cage.index];
    const Team foe = st.ents.team[cage.index] == Team::Blue ? Team::Red : Team::Blue;
    const auto dx = static_cast<std::int32_t>(rnd() % 40000) - 20000;
    const auto made = st.spawn_now(foe, b.row("Knight"), 11, at.x + dx, at.y + (foe == Team::Red ? 30000 : -30000),
                                   EntityKind::Troop, true);
    if (made) st.ents.deploy_ms[made->index] = 0;
  } else if (r % 97 == 0) {
    for (const CageRun& run : st.evo.cages)
      if (run.captive && st.ents.is_live(run.cage)) {
        st.ents.hp[run.cage.index] = 0;
        break;
      }
  } else if (r % 13 == 0) {
    for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s) {
      const auto& parent = st.ents.spawned_by[s];
      if (!st.ents.alive[s] || !parent || !st.ents.is_live(*parent)) continue;
      st.ents.hp[s] = 0;
      break;
    }
  } else if (r % 5 == 0) {
    restock(st, b, r % 2 ? Team::Blue : Team::Red);
  }
}

TEST(CageNetBattle, FightsOnAndIsTheSameRunTwice) {
  Battle one, two;
  std::mt19937 r1(7), r2(7);
  const auto f1 = [&](BattleState& st, std::mt19937& r) { feed(st, r, one.b); };
  const auto f2 = [&](BattleState& st, std::mt19937& r) { feed(st, r, two.b); };
  const auto h1 = combat_test::hashes_until(*one.b.st, 4000, r1, f1);
  const auto h2 = combat_test::hashes_until(*two.b.st, 4000, r2, f2);
  EXPECT_EQ(h1, h2);
  EXPECT_FALSE(decided(one.b.st->outcome));
}

TEST(CageNetBattle, LoadedAtRandomTicksRunsOnAlike) {
  unsigned busy = 0;
  for (const unsigned seed : {3u, 17u, 29u, 41u}) {
    Battle f;
    BattleState& a = *f.b.st;
    std::mt19937 rnd(seed);
    const auto save_at = static_cast<std::uint32_t>(20 + rnd() % 300);
    const auto fd = [&](BattleState& st, std::mt19937& r) { feed(st, r, f.b); };
    const auto watch = [&](const BattleState& st) {
      for (const CageRun& run : st.evo.cages)
        if (run.captive) busy |= st.tick > run.grab + 8 ? 2u : 1u;
      for (const NetRun& run : st.evo.nets)
        if (run.throw_at) busy |= 4u;
      for (const Projectile& p : st.projectiles)
        if (p.buff && p.firer_card == f.b.row(kNetter)) busy |= 8u;
      busy |= st.evo.freed.empty() ? 0u : 16u;
      busy |= st.evo.souls.empty() ? 0u : 32u;
    };
    EXPECT_TRUE(combat_test::reloads_alike(f.b, a, save_at, save_at + 400, rnd, fd, watch)) << "seed " << seed;
  }
  EXPECT_EQ(std::popcount(busy), 6) << busy;  // every kind of run was busy after a save
}

}  // namespace cagenet_battle_test
}  // namespace kobrant
