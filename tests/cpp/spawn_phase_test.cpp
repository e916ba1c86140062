// What the Spawn phase does with a queued troop or building beyond creating it: the deploy
// projectile and the deploy area effect of its card, and where the spawner passes run.
#include <gtest/gtest.h>

#include "combat_support.hpp"
#include "card/level.hpp"

namespace kobrant {
namespace spawn_phase_test {

using combat_test::board;
using combat_test::Board;
using combat_test::card;

Board field(const combat_test::CardEdit& cards = {}, const combat_test::CalibEdit& calib = {}) {
  Board b = board(cards, calib);
  b.clear_towers();
  return b;
}

PendingSpawn queued(const Board& b, const char* name, Vec2 at, std::int32_t level) {
  PendingSpawn p;
  p.team = Team::Red;
  p.card = b.row(name);
  p.level = level;
  p.pos = at;
  p.source = kNoCard;
  return p;
}

// A landing deploy projectile falls on the entry's point 6 ticks later (2 for an action-made
// entry under client_on_landing_action_at_2) at the card's level percent; not_read lays none.
TEST(SpawnPhase, DeployProjectileLandsOnTheEntrysPoint) {
  struct Case {
    DeployProjectile arm;
    bool action_made;
    std::size_t spells;
    std::int32_t ticks;
  };
  for (const Case c : {Case{DeployProjectile::ClientOnLandingActionAt2, false, 1, 6},
                       Case{DeployProjectile::ClientOnLandingActionAt2, true, 1, 2},
                       Case{DeployProjectile::ClientOnLanding, true, 1, 6}, Case{DeployProjectile::NotRead, false, 0, 0}}) {
    Board b = field(
        [](CardDb& db) {
          SpellHit hit;
          hit.damage = 1000;
          card(db, "Knight").deploy_projectile = SpellDef{shape::Projectile{600, hit}};
        },
        [&](Calib& calib) { calib.deploy_projectile = c.arm; });
    const Vec2 at{90000, 400000};
    PendingSpawn p = queued(b, "Knight", at, 9);
    p.action_made = c.action_made;
    b.st->spawn_queue = {p};
    b.st->phase_spawn();
    ASSERT_EQ(b.st->spells.size(), c.spells);
    if (c.spells == 0) continue;
    const Spell& s = b.st->spells[0];
    const auto pct = level_multiplier(*b.db, b.row("Knight"), 9);
    ASSERT_TRUE(pct);
    EXPECT_EQ(s.damage, 1000 * *pct / 100);
    EXPECT_EQ(s.card, b.row("Knight"));
    EXPECT_EQ(s.team, Team::Red);
    EXPECT_EQ(s.level, 9);
    EXPECT_EQ(s.motion, SpellMotion{(FlightMotion{at, at, Vec2{}, c.ticks * b.st->calib.tick_ms})});
  }
}

// A card's deploy area effect is cast at the new unit under client_area_effect, and its deploy
// lasts a tick longer under client_one_tick_longer, but for a unit that has no deploy to lengthen.
TEST(SpawnPhase, DeployAreaEffectAndItsDeployTime) {
  struct Case {
    DeployAreaEffect cast;
    DeployAreaEffectDeployTime time;
    bool spells;
    std::int32_t extra_ms;
    bool no_deploy = false;
  };
  for (const Case c : {Case{DeployAreaEffect::ClientAreaEffect, DeployAreaEffectDeployTime::OneTickLonger, true, 50},
                       Case{DeployAreaEffect::None, DeployAreaEffectDeployTime::UnitDeployTime, false, 0},
                       Case{DeployAreaEffect::ClientAreaEffect, DeployAreaEffectDeployTime::OneTickLonger, true, 0, true}}) {
    Board b = field(
        [&](CardDb& db) {
          if (c.no_deploy) combat_test::card(db, "IceWizard").deploy_time_ms = 0;
        },
        [&](Calib& calib) {
          calib.deploy_area_effect = c.cast;
          calib.deploy_area_effect_deploy_time = c.time;
        });
    const CardDef& wizard = b.db->card(b.row("IceWizard"));
    ASSERT_TRUE(wizard.deploy_area_effect);
    ASSERT_EQ(wizard.deploy_time_ms > 0, !c.no_deploy);
    b.st->spawn_queue = {queued(b, "IceWizard", {90000, 400000}, 11)};
    b.st->phase_spawn();
    EXPECT_EQ(!b.st->spells.empty(), c.spells);
    std::uint32_t made = 0;
    for (std::uint32_t s = 0; s < b.st->ents.slot_count(); ++s)
      if (b.st->ents.alive[s] && b.st->ents.card[s] == b.row("IceWizard")) made = s;
    EXPECT_EQ(b.st->ents.deploy_ms[made], wizard.deploy_time_ms + c.extra_ms);
  }
}

// The spawner passes run in the Spawn phase only under spawn_phase_next_tick.
TEST(SpawnPhase, SpawnerPassesRunHereOnlyUnderTheirArm) {
  for (const auto timing : {SpawnerEmissionTiming::MovePhaseImmediate, SpawnerEmissionTiming::SpawnPhaseNextTick}) {
    Board b = field({}, [&](Calib& calib) { calib.spawner_emission_timing = timing; });
    const EntityId tomb = b.put(Team::Blue, "Tombstone", {90000, 150000});
    b.st->ents.spawn_ms[tomb.index] = 1000;
    b.st->phase_spawn();
    EXPECT_EQ(b.st->ents.spawn_ms[tomb.index] < 1000, timing == SpawnerEmissionTiming::SpawnPhaseNextTick);
  }
}

// The unit a tunnel turns into casts nothing when it is made: its area comes with the surfacing.
TEST(SpawnPhase, ATunnelsMorphCastsNoSpawnArea) {
  Board b = field();
  const auto& tunnel = b.db->card(b.row("GoblinDrill")).spawn_pathfind;
  ASSERT_TRUE(tunnel && tunnel->morph);
  const CardRow morph = *tunnel->morph;
  ASSERT_TRUE(b.db->card(morph).spawn_area_effect);
  ASSERT_TRUE(b.st->spawn_now(Team::Blue, static_cast<std::uint16_t>(morph), 11, 90000, 150000, EntityKind::Building, true));
  EXPECT_TRUE(b.st->spells.empty());
}

// A tunnelling card's unit is credited to the card its entry names, as a walking troop is.
TEST(SpawnPhase, ATunnellerIsCreditedToItsEntrysSource) {
  Board b = field();
  ASSERT_TRUE(b.st->card_of(b.row("GoblinDrill")).spawn_pathfind);
  PendingSpawn e = queued(b, "GoblinDrill", {90000, 400000}, 11);
  e.source = b.row("Knight");
  b.st->spawn_queue = {e};
  b.st->phase_spawn();
  std::size_t made = 0;
  for (std::uint32_t s = 0; s < b.st->ents.slot_count(); ++s) {
    if (!b.st->ents.alive[s] || b.st->ents.card[s] != b.row("GoblinDrill")) continue;
    ++made;
    EXPECT_EQ(b.st->ents.source[s], b.row("Knight"));
  }
  EXPECT_EQ(made, 1u);
}

}  // namespace spawn_phase_test
}  // namespace kobrant
