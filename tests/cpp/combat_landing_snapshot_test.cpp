// Battles whose shots chain, bounce, come back from a deflector and release areas and units,
// saved and loaded at random ticks: the loaded battle runs on with the same hashes.
#include <gtest/gtest.h>

#include <random>

#include "combat_support.hpp"

namespace kobrant {
namespace combat_landing_snapshot_test {

using combat_test::board;
using combat_test::Board;
using combat_test::card;

// Every seventh tick the first live Blue Musketeer throws one shot of each kind at the first
// live Red unit it can find, decided from the state alone so that both copies are asked alike.
void ask(BattleState& st, std::uint16_t musketeer) {
  if (st.tick % 7 != 0) return;
  std::optional<std::uint32_t> firer, target;
  for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s) {
    if (!st.ents.alive[s] || st.ents.hp[s] <= 0) continue;
    if (!firer && st.ents.team[s] == Team::Blue && st.ents.card[s] == musketeer) firer = s;
    if (!target && st.ents.team[s] == Team::Red && st.ents.kind[s] == EntityKind::Troop) target = s;
  }
  if (!firer || !target) return;
  Projectile p;
  p.team = Team::Blue;
  p.pos = st.ents.pos[*firer];
  p.target = st.ents.id_of(*target);
  p.aim = st.ents.pos[*target];
  p.speed = 12 * 18;
  p.damage = 40;
  p.crown_pct = 30;
  p.hits_air = p.hits_ground = true;
  p.firer = st.ents.id_of(*firer);
  p.firer_card = musketeer;
  p.src_level = 11;
  p.fresh = true;
  Projectile chained = p;
  chained.chain = ChainHop{3, 9000, {p.target}, 0, std::nullopt};
  Projectile bounced = p;
  bounced.splash = 2000;
  bounced.fixed = true;
  bounced.bounce = BounceHop{2, 5000, p.pos, {}};
  Projectile released = p;
  released.release = std::pair<std::uint16_t, std::int32_t>{musketeer, 11};
  for (Projectile* q : {&chained, &bounced, &released}) st.projectiles.push_back(*q);
  // The target deflects for a while now and then.
  if (st.tick % 21 == 0) st.deflects.emplace_back(p.target, st.tick + 10);
}

void saved_and_loaded(unsigned seed, ReleaseTiming timing) {
  Board b = board(
      [](CardDb& db) {
        CardDef& m = card(db, "Musketeer");
        m.projectile_area = card(db, "Zap").spell;
        m.projectile_area_ahead = 900;
        EvoDef evo;
        evo.shot_spawn = ShotSpawnDef{FormUnit{*db.find("Skeleton")}, 0};
        m.evo = evo;
      },
      [&](Calib& c) { c.release_timing = timing; });
  const std::uint16_t musketeer = b.row("Musketeer");
  BattleState& a = *b.st;
  a.cards = combat_test::let_through(a, musketeer);
  for (int k = 0; k < 3; ++k) {
    b.put(Team::Blue, "Musketeer", {60000 + 60000 * k, 200000});
    b.put(Team::Red, "Knight", {60000 + 60000 * k, 220000});
    b.put(Team::Red, "Knight", {66000 + 60000 * k, 226000});
  }
  std::mt19937 rnd(seed);
  const auto save_at = static_cast<std::uint32_t>(20 + rnd() % 150);
  const std::uint32_t end = save_at + 120;
  for (std::uint32_t t = 0; t < save_at; ++t) {
    ask(a, musketeer);
    a.tick_once();
  }
  auto loaded = BattleState::load(a.save(), b.db, a.arena.clone());
  ASSERT_TRUE(loaded) << loaded.error();
  BattleState& c = *loaded;
  c.cards = a.cards;
  bool hopped = false;
  for (std::uint32_t t = save_at; t < end; ++t) {
    ask(a, musketeer);
    a.tick_once();
    for (const Projectile& p : a.projectiles) hopped = hopped || (p.chain && p.chain->left < 3) || (p.bounce && p.bounce->left < 2);
    ask(c, musketeer);
    c.tick_once();
    ASSERT_EQ(c.state_hash(false), a.state_hash(false)) << "seed " << seed << ", tick " << t;
  }
  EXPECT_TRUE(hopped) << "seed " << seed << ": no hop or bounce after the save at " << save_at;
}

TEST(CombatLandingSnapshot, LoadedAtRandomTicksRunsOnAlike) {
  for (const unsigned seed : {3u, 17u, 29u})
    for (const ReleaseTiming timing : {ReleaseTiming::EndOfEventPhase, ReleaseTiming::NextSpawnPhase})
      saved_and_loaded(seed, timing);
}

}  // namespace combat_landing_snapshot_test
}  // namespace kobrant
