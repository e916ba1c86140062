// An evolved form's books of each hit: the counters of uppercuts, rages, copies and freeze
// volleys, the spear's cooldown and the sniper's shot, the wind, fall and stage records, the
// ghost pair, and the evolved kamikaze that leaves no death spawn.
#include <gtest/gtest.h>

#include "card/card_db.hpp"
#include "combat/combat.hpp"
#include "combat_support.hpp"

namespace kobrant {
namespace evo_after_fire_test {

using combat_test::Board;

// A board whose Mini Pekka is evolved with the given block; a Blue one faces a Red Knight.
struct Duel {
  Board b;
  EntityId me, foe;
  BattleState& st() { return *b.st; }
  const CardDef& def() { return b.db->card(b.row("MiniPekka")); }
  // One hit of `me` with `shots` fresh shots of its own, as the fire leaves them.
  void hit(std::size_t shots = 0, std::uint32_t reveal_before = 0) {
    BattleState& s = *b.st;
    const std::size_t first = s.projectiles.size();
    for (std::size_t k = 0; k < shots; ++k) {
      Projectile p;
      p.firer = me;
      p.damage = 1;
      s.projectiles.push_back(p);
    }
    s.evo_after_fire(me.index, foe, def(), first, reveal_before);
  }
};

Duel duel(const std::function<void(EvoDef&, CardDb&)>& give, const char* foe = "Knight") {
  Duel d{combat_test::board([&](CardDb& db) {
           EvoDef e;
           e.base = *db.find("Knight");
           give(e, db);
           combat_test::card(db, "MiniPekka").evo = e;
         }),
         {},
         {}};
  d.b.st->cards = combat_test::let_through(*d.b.st, d.b.row("MiniPekka"));
  d.b.clear_towers();
  d.me = d.b.put(Team::Blue, "MiniPekka", {150000, 300000});
  d.foe = d.b.put(Team::Red, foe, {150000, 302000});
  return d;
}

BuffRow pushed_buff(CardDb& db) {
  BuffDef rage;
  rage.hit_speed_pct = 150;
  db.buffs.push_back(rage);
  db.buff_names.push_back("TestRage");
  return static_cast<BuffRow>(db.buffs.size() - 1);
}

bool carries(const BattleState& st, EntityId id, BuffRow row) {
  for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k)
    if (st.ents.buff(id.index, k).id == row + 1) return true;
  return false;
}

TEST(EvoAfterFire, FreezeVolleyConvertsTheFirstAttackAndEveryThirdAfter) {
  Duel d = duel([](EvoDef& e, CardDb&) {
    FreezeVolleyDef v;
    v.every = 3;
    v.freeze = CustomShotDef{0, 77, 900, true, false, 35};
    v.buff = BuffApply{0, 500};
    e.freeze_volley = v;
  });
  BattleState& st = d.st();
  // A record of a unit gone is dropped before the count.
  const EntityId gone = d.b.put(Team::Blue, "MiniPekka", {120000, 300000});
  st.evo.volleys.emplace_back(gone, 5u);
  st.ents.remove(gone);
  const std::int32_t freeze = scaled_by_level(*d.b.db, d.b.row("MiniPekka"), 11, 77);
  std::vector<int> converted;
  for (int attack = 1; attack <= 7; ++attack) {
    const std::size_t first = st.projectiles.size();
    d.hit(2);
    if (st.projectiles[first].damage != freeze) continue;
    converted.push_back(attack);
    for (std::size_t i = first; i < st.projectiles.size(); ++i) {
      const Projectile& p = st.projectiles[i];
      EXPECT_EQ(p.splash, 900);
      EXPECT_TRUE(p.hits_air);
      EXPECT_FALSE(p.hits_ground);
      EXPECT_EQ(p.crown_pct, 35);
      EXPECT_EQ(p.buff, (BuffApply{0, 500}));
      EXPECT_EQ(p.release, (std::pair<std::uint16_t, std::int32_t>{d.b.row("MiniPekka"), 11}));
    }
  }
  EXPECT_EQ(converted, (std::vector<int>{1, 4, 7}));
  EXPECT_EQ(st.evo.volleys, (std::vector<IdU32>{{d.me, 7u}}));
}

TEST(EvoAfterFire, UppercutComesEveryNthHitOnATroop) {
  struct Case {
    const char* name;
    std::uint8_t every;
    const char* foe;
    std::vector<int> queued;  // the hits that queue a run
  };
  const Case cases[] = {
      {"every hit", 1, "Knight", {1, 2, 3, 4, 5, 6}},
      {"every third", 3, "Knight", {3, 6}},
      {"a building", 1, "Cannon", {}},
  };
  for (const Case& c : cases) {
    Duel d = duel([&](EvoDef& e, CardDb&) { e.uppercut = UppercutDef{c.every, 100, 100, 400}; }, c.foe);
    BattleState& st = d.st();
    std::vector<int> queued;
    for (int h = 1; h <= 6; ++h) {
      st.tick = static_cast<std::uint32_t>(10 * h);
      d.hit();
      if (!st.evo.uppercuts.empty() && st.evo.uppercuts.back().mark == st.tick) queued.push_back(h);
    }
    EXPECT_EQ(queued, c.queued) << c.name;
    // A new uppercut on the same victim replaces the one before.
    EXPECT_LE(st.evo.uppercuts.size(), 1u) << c.name;
    if (!st.evo.uppercuts.empty()) {
      const UppercutRun& r = st.evo.uppercuts.back();
      EXPECT_EQ(r.id, d.foe);
      EXPECT_EQ(r.push, 100);
      EXPECT_EQ(r.root_from, st.tick + 2);
      EXPECT_EQ(r.root_until, st.tick + 2 + 8);
    }
  }
}

TEST(EvoAfterFire, HitRagePutsItsBuffOnEveryNthHit) {
  BuffRow rage = 0;
  Duel d = duel([&](EvoDef& e, CardDb& db) {
    rage = pushed_buff(db);
    e.hit_rage = HitRageDef{2, BuffApply{rage, 2000}};
  });
  std::vector<bool> raged;
  for (int h = 1; h <= 4; ++h) {
    for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k) d.st().ents.buff(d.me.index, k) = BuffSlot{};
    d.hit();
    raged.push_back(carries(d.st(), d.me, rage));
  }
  EXPECT_EQ(raged, (std::vector<bool>{false, true, false, true}));
}

// A rage that pulses has its first pulse due a tick before its period, never below zero.
TEST(EvoAfterFire, HitRagePulsesFirstATickBeforeItsPeriod) {
  for (const auto& [every, first] : {std::pair{500, 450}, std::pair{30, 0}}) {
    BuffRow rage = 0;
    Duel d = duel([&, every = every](EvoDef& e, CardDb& db) {
      rage = pushed_buff(db);
      db.buffs[rage].heal_per_second = 1000;
      db.buffs[rage].hit_frequency_ms = every;
      e.hit_rage = HitRageDef{1, BuffApply{rage, 2000}};
    });
    d.hit();
    std::optional<BuffSlot> slot;
    for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k)
      if (d.st().ents.buff(d.me.index, k).id == rage + 1) slot = d.st().ents.buff(d.me.index, k);
    ASSERT_TRUE(slot) << every;
    EXPECT_NE(slot->pulse_amount, 0) << every;
    EXPECT_EQ(slot->pulse_ms, first) << every;
  }
}

TEST(EvoAfterFire, CopiesAskedEveryNthGroupHitWithRoomCounted) {
  Duel d = duel([](EvoDef& e, CardDb&) { e.duplication = DuplicationDef{2, 2, false}; });
  BattleState& st = d.st();
  st.evo.members.emplace_back(d.me, 4u);
  std::vector<bool> rooms;
  for (int h = 1; h <= 4; ++h) {
    d.hit();
    if (st.scratch.evo_copies.size() == rooms.size() + 1) rooms.push_back(st.scratch.evo_copies.back().room);
  }
  // Copies on hits 2 and 4: the first finds room beside its one live member, the second counts
  // the first as taken.
  EXPECT_EQ(rooms, (std::vector<bool>{true, false}));
  EXPECT_EQ(st.evo.hits, (std::vector<GroupHits>{{4u, 4u}}));
  const EvoCopy& c = st.scratch.evo_copies.front();
  EXPECT_EQ(c.hitter, d.me);
  EXPECT_EQ(c.group, 4u);
  EXPECT_EQ(c.pos, st.evo_copy_point(150000, 300000, Team::Blue));
}

TEST(EvoAfterFire, SpearThrowStartsItsCooldownAndDropsTheTarget) {
  Duel d = duel([](EvoDef& e, CardDb&) {
    SpearDef s;
    s.cooldown_ms = 3000;
    e.spear = s;
  });
  BattleState& st = d.st();
  st.evo.spears.emplace_back(d.me, 0);
  st.ents.target[d.me.index] = d.foe;
  st.ents.target_locked[d.me.index] = true;
  d.hit();  // a plain hit keeps it all
  EXPECT_EQ(st.evo.spears.front().second, 0);
  st.ents.attack_seq[d.me.index] = 1;
  d.hit();
  EXPECT_EQ(st.evo.spears.front().second, 3000);
  EXPECT_EQ(st.ents.attack_seq[d.me.index], 0);
  EXPECT_FALSE(st.ents.target[d.me.index].has_value());
  EXPECT_FALSE(st.ents.target_locked[d.me.index]);
}

TEST(EvoAfterFire, SnipeShotTakesTheBlockAndTheAmmoStopsAtZero) {
  Duel d = duel([](EvoDef& e, CardDb&) {
    SnipeDef s;
    s.speed = 40;
    s.damage = 500;
    s.crown_pct = 25;
    e.snipe = s;
  });
  BattleState& st = d.st();
  st.evo.snipers.emplace_back(d.me, std::uint8_t{1}, std::nullopt);
  st.ents.attack_seq[d.me.index] = 1;
  for (int shot = 0; shot < 2; ++shot) {
    const std::size_t first = st.projectiles.size();
    d.hit(1);
    const Projectile& p = st.projectiles[first];
    EXPECT_EQ(p.speed, 40 * st.calib.projectile_speed_to_subtiles_per_tick);
    EXPECT_EQ(p.damage, scaled_by_level(*d.b.db, d.b.row("MiniPekka"), 11, 500));
    EXPECT_EQ(p.crown_pct, 25);
  }
  EXPECT_EQ(std::get<1>(st.evo.snipers.front()), 0);
}

// The shot leaves as the launch option says, its chain keeps hopping while `left` (the block's
// remembering count) is above 0, and an earlier shot still standing is let go.
TEST(EvoAfterFire, ChainMarksThisAttacksShotsAndLetsAnEarlierOneGo) {
  const std::pair<EvoChainShotLaunch, std::uint8_t> arms[] = {{EvoChainShotLaunch::FireTick, 0},
                                                              {EvoChainShotLaunch::Client15535NextTick, 1}};
  for (const auto& [arm, wait] : arms) {
    Duel d = duel([](EvoDef& e, CardDb&) {
      EvoChainDef c;
      c.remember = 2;
      c.range = 4000;
      e.chain = c;
    });
    BattleState& st = d.st();
    st.calib.evo_chain_shot_launch = arm;
    st.tick = 20;
    d.hit(1);
    st.projectiles[0].target = d.foe;
    st.projectiles[0].chain->wait = 5;
    st.tick = 21;
    d.hit(1);
    ASSERT_EQ(st.projectiles.size(), 2u);
    EXPECT_EQ(st.projectiles[0].chain->wait, 0);
    const ChainHop& now = *st.projectiles[1].chain;
    EXPECT_EQ(now.wait, wait);
    EXPECT_EQ(now.left, 2);
    EXPECT_EQ(now.radius, 4000);
    EXPECT_EQ(now.evo, (EvoHop{0, 21}));
    EXPECT_EQ(now.hit, std::vector<EntityId>{st.projectiles[1].target});
  }
}

TEST(EvoAfterFire, WindFallAndStageRecords) {
  Duel d = duel([](EvoDef& e, CardDb&) {
    WindDef w;
    w.life_ms = 900;
    w.hit_speed_ms = 300;
    e.wind = w;
    FallDef f;
    f.on_attack = true;
    f.transition_ms = 420;
    e.fall = f;
    StagesDef s;
    s.cap = 2;
    e.stages = s;
  });
  BattleState& st = d.st();
  st.tick = 40;
  st.falls.push_back(FallRun{d.me, d.b.row("MiniPekka"), std::nullopt});
  st.evo.stages.emplace_back(d.me, 0u);
  d.hit();
  ASSERT_EQ(st.evo.winds.size(), 1u);
  EXPECT_EQ(st.evo.winds[0], (WindState{d.me, Team::Blue, d.b.row("MiniPekka"), {150000, 300000}, 900, 300, std::nullopt}));
  EXPECT_EQ(st.falls[0].land_at, std::optional<std::uint32_t>{40 + 8 + 1});
  EXPECT_EQ(st.ents.combo_ix[d.me.index], 1);
  EXPECT_EQ(st.evo.stages[0].second, 40u);
  // A later hit restarts the wind where it is, leaves the started fall and holds the stage at its cap.
  st.evo.winds[0].life_ms = 100;
  st.tick = 45;
  d.hit();
  d.hit();
  EXPECT_EQ(st.evo.winds.size(), 1u);
  EXPECT_EQ(st.evo.winds[0].life_ms, 900);
  EXPECT_EQ(st.falls[0].land_at, std::optional<std::uint32_t>{49});
  EXPECT_EQ(st.ents.combo_ix[d.me.index], 2);
  EXPECT_EQ(st.evo.stages[0].second, 45u);
}

TEST(EvoAfterFire, GhostPairFlanksTheTargetOnceOutOfSightLongEnough) {
  Duel d = duel([](EvoDef& e, CardDb& db) {
    GhostDef g;
    g.distance = 1000;
    g.pair = {PairUnit{*db.find("Archer")}, PairUnit{*db.find("Skeleton")}};
    g.strike_delay_ms = 100;
    g.strike = *combat_test::card(db, "Arrows").spell;
    e.ghost = g;
    combat_test::card(db, "MiniPekka").invisible_when_idle = 1000;
  });
  BattleState& st = d.st();
  st.tick = 100;
  // Revealed on tick 90: out of sight again from 90 + 20 + 5 on.
  d.hit(0, 90);
  EXPECT_TRUE(st.spawn_queue.empty());
  st.tick = 114;
  d.hit(0, 90);
  EXPECT_TRUE(st.spawn_queue.empty());
  st.tick = 115;
  const std::size_t spells = st.spells.size();
  d.hit(0, 90);
  ASSERT_EQ(st.spawn_queue.size(), 2u);
  // The foe stands 2000 subtiles ahead (d = (0, 111) millitiles): the pair flanks it on x.
  EXPECT_EQ(st.spawn_queue[0].card, d.b.row("Archer"));
  EXPECT_EQ(st.spawn_queue[0].pos, (Vec2{150000 + 18000, 302000}));
  EXPECT_EQ(st.spawn_queue[1].card, d.b.row("Skeleton"));
  EXPECT_EQ(st.spawn_queue[1].pos, (Vec2{150000 - 18000, 302000}));
  EXPECT_EQ(st.spawn_queue[0].source, d.b.row("MiniPekka"));
  EXPECT_EQ(st.spawn_queue[0].team, Team::Blue);
  // The strike falls on the target's point two ticks and its delay later.
  ASSERT_EQ(st.spells.size(), spells + 1);
  const Spell& strike = st.spells.back();
  EXPECT_EQ(strike.card, d.b.row("MiniPekka"));
  EXPECT_EQ(strike.team, Team::Blue);
  EXPECT_EQ(strike.motion, (SpellMotion{FlightMotion{{150000, 302000}, {150000, 302000}, {}, 2 * 50 + 100}}));
  // The foe beside it on x (d = (111, 0)): the first stands a quarter clockwise of the line to the
  // foe, the second opposite. A unit another card put down names that card as the pair's source.
  st.spawn_queue.clear();
  st.ents.pos[d.foe.index] = Vec2{152000, 300000};
  st.ents.source[d.me.index] = d.b.row("Knight");
  d.hit(0, 90);
  ASSERT_EQ(st.spawn_queue.size(), 2u);
  EXPECT_EQ(st.spawn_queue[0].pos, (Vec2{152000, 300000 - 18000}));
  EXPECT_EQ(st.spawn_queue[1].pos, (Vec2{152000, 300000 + 18000}));
  EXPECT_EQ(st.spawn_queue[0].source, d.b.row("Knight"));
}

TEST(EvoAfterFire, EvolvedKamikazeThatEndsItselfLeavesNoDeathSpawn) {
  for (const bool only_on_kill : {false, true}) {
    Duel d = duel([&](EvoDef& e, CardDb& db) {
      e.death_on_kill_only = only_on_kill;
      CardDef& k = combat_test::card(db, "MiniPekka");
      k.kamikaze = true;
      k.death_spawn = DeathSpawnDef{*db.find("Skeleton"), 2, std::nullopt, std::nullopt};
      k.death_damage = 40;
    });
    BattleState& st = d.st();
    st.ents.death_damage[d.me.index] = 40;
    st.ents.pos[d.foe.index] = {150000, 300900};
    st.rebuild_grid();
    st.phase_target();
    ASSERT_EQ(st.ents.target[d.me.index], d.foe);
    // The swing is a tick short of its hit.
    st.ents.attack_ms[d.me.index] = d.def().hit_speed_ms - 10;
    st.ents.attack_phase[d.me.index] = AttackPhase::Windup;
    st.phase_attack();
    EXPECT_EQ(st.ents.death_damage[d.me.index], only_on_kill ? 0 : 40);
    st.phase_resolve();
    ASSERT_EQ(st.death_queue, std::vector<EntityId>{d.me});
    st.phase_reap();
    std::size_t skeletons = 0;
    for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s)
      if (st.ents.alive[s] && st.ents.card[s] == d.b.row("Skeleton")) ++skeletons;
    for (const PendingSpawn& p : st.spawn_queue)
      if (p.card == d.b.row("Skeleton")) ++skeletons;
    EXPECT_EQ(skeletons, only_on_kill ? 0u : 2u) << only_on_kill;
  }
}

}  // namespace evo_after_fire_test
}  // namespace kobrant
