// Evolved units made by the Spawn phase: the run records they open, the groups they join, an
// evolved cannon's barrage, an evolved spell's decoy and the first frame of a ghost pair.
#include <gtest/gtest.h>

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "evo_spawn_support.hpp"

namespace kobrant {
namespace evo_spawn_test {

using combat_test::Board;

PendingSpawn entry(const Board& b, Team team, const char* name, Vec2 at) { return combat_test::queued(b, team, name, at); }

// Every mechanic that opens a run at creation, on one card.
EvoDef every_run(const CardDb& db, CardRow general) {
  // Turns on each mechanic that Spawn opens a run for. It sets a duplication group of at most
  // three with two hits per copy, four snipe shots and a net first due after 500 ms. It adds witch
  // waves first due after 1000 ms, then every 7000 ms, two in all. It adds a furnace whose spirit
  // is the Valkyrie itself and an army led by the card passed in.
  EvoDef e;
  e.base = *db.find("Valkyrie");
  e.duplication = DuplicationDef{3, 2, false};
  SnipeDef snipe;
  snipe.ammo = 4;
  e.snipe = snipe;
  e.spear = SpearDef{};
  e.ram = RamDef{};
  e.stages = StagesDef{};
  e.soul_drain = SoulDrainDef{0, BuffApply{}, WitchWaves{1000, 7000, 2}};
  e.cage = CageDef{};
  NetDef net;
  net.initial_ms = 500;
  e.net = net;
  FurnaceDef furnace;
  furnace.spirit = e.base;
  e.furnace = furnace;
  ArmyDef army;
  army.general.unit = general;
  e.army = army;
  return e;
}

// Puts every_run on the Valkyrie with the given card as army general. That choice sets each
// Valkyrie's army role: General when the general is the Valkyrie itself, Soldier otherwise, as the
// next two tests show.
Board evolved_board(const char* general, const combat_test::CalibEdit& calib = {}) {
  Board b = combat_test::board(
      [&](CardDb& db) { combat_test::card(db, "Valkyrie").evo = every_run(db, *db.find(general)); }, calib);
  b.st->cards = combat_test::let_through(*b.st, b.row("Valkyrie"));
  b.clear_towers();
  return b;
}

TEST(EvoSpawn, OpensEveryRunOfItsEvolution) {
  Board b = evolved_board("Valkyrie");
  BattleState& st = *b.st;
  // At tick 40 with the 50 ms tick the expected values use, the stage run records the spawn tick
  // itself, and the first witch wave is due 1000 / 50 - 1 = 19 ticks later.
  st.tick = 40;
  st.spawn_queue.push_back(entry(b, Team::Blue, "Valkyrie", {90000, 100000}));
  st.phase_spawn();
  ASSERT_EQ(st.evo.members.size(), 1u);
  const EntityId id = st.evo.members[0].first;
  const std::uint32_t s = id.index;
  // The first evolved unit opens group 1. next_group also ends at 1, so it holds the last group
  // handed out, not the next free one.
  EXPECT_EQ(st.evo.members[0].second, 1u);
  EXPECT_EQ(st.evo.snipers, (std::vector<SniperAmmo>{{id, std::uint8_t{4}, std::nullopt}}));
  EXPECT_EQ(st.evo.spears, (std::vector<IdI32>{{id, 0}}));
  EXPECT_EQ(st.evo.rams, (std::vector<RamState>{RamState{id, std::nullopt, {}, false}}));
  EXPECT_EQ(st.evo.stages, (std::vector<IdU32>{{id, 40u}}));
  EXPECT_EQ(st.evo.witch_waves, (std::vector<IdU32>{{id, 40u + 19u}}));
  // The cage run starts from the unit's own spawn position, read back from the entity columns at
  // its index.
  EXPECT_EQ(st.evo.cages, (std::vector<CageRun>{CageRun{id, std::nullopt, 0, 0, st.ents.pos[s], 0}}));
  // The first net waits for the deploy and its initial cooldown.
  const std::int32_t deploy = b.db->card(b.row("Valkyrie")).deploy_time_ms;
  // This is the same whole-tick sum as the AfterDeploy case in the calibration test below: 40 +
  // (500 + deploy) / 50, truncated.
  EXPECT_EQ(st.evo.nets, (std::vector<NetRun>{NetRun{id, 40u + static_cast<std::uint32_t>((500 + deploy) / 50),
                                                      std::nullopt, 0, std::nullopt}}));
  ASSERT_EQ(st.evo.furnaces.size(), 1u);
  FurnaceRun furnace;
  furnace.id = id;
  furnace.team = Team::Blue;
  furnace.card = b.row("Valkyrie");
  furnace.level = 11;
  // The furnace run copies the unit's team sequence and position, so the expected record is built
  // from the entity's own columns.
  furnace.seq = st.ents.team_seq[s];
  furnace.at = st.ents.pos[s];
  furnace.right = true;
  EXPECT_EQ(st.evo.furnaces[0], furnace);
  // The general here is the Valkyrie itself, so its one army member takes the General role in
  // group 1.
  EXPECT_EQ(st.evo.armies, (std::vector<ArmyMember>{ArmyMember{id, 1u, ArmyRole::General}}));
  EXPECT_EQ(st.evo.next_group, 1u);
}

TEST(EvoSpawn, EachSideTakesOneGroupPerSpawnPhase) {
  Board b = evolved_board("Giant");
  BattleState& st = *b.st;
  // Two Blue Valkyries and one Red one are queued in the same phase, then one more Blue one in a
  // second phase.
  st.spawn_queue.push_back(entry(b, Team::Blue, "Valkyrie", {90000, 100000}));
  st.spawn_queue.push_back(entry(b, Team::Red, "Valkyrie", {90000, 300000}));
  st.spawn_queue.push_back(entry(b, Team::Blue, "Valkyrie", {120000, 100000}));
  st.phase_spawn();
  st.spawn_queue.push_back(entry(b, Team::Blue, "Valkyrie", {150000, 100000}));
  st.phase_spawn();
  std::vector<std::uint32_t> members;
  std::vector<std::uint32_t> armies;
  for (const auto& m : st.evo.members) members.push_back(m.second);
  for (const ArmyMember& m : st.evo.armies) {
    armies.push_back(m.group);
    EXPECT_EQ(m.role, ArmyRole::Soldier);  // the block's general is another card
  }
  // Traced: Blue's first Valkyrie opens group 1 and Red's opens 2. Blue's second Valkyrie joins
  // Blue's group 1 in the same phase, and the next phase gives Blue a new group 3. Army groups use
  // the same numbers, and next_group stops at 3.
  EXPECT_EQ(members, (std::vector<std::uint32_t>{1, 2, 1, 3}));
  EXPECT_EQ(armies, members);
  EXPECT_EQ(st.evo.next_group, 3u);
}

TEST(EvoSpawn, FirstWaveAndFirstNetFollowTheTickAndTheCalibration) {
  struct Case {
    std::int32_t tick_ms;
    NetInitialCooldown net;
    std::uint32_t wave_due;  // after tick 100
    std::uint32_t net_due;
  };
  const Board plain = combat_test::board();
  const std::int32_t deploy = plain.db->card(plain.row("Valkyrie")).deploy_time_ms;
  // Whole ticks with truncation, so 500 / 40 = 12.5 gives 12.
  const auto per = [](std::int32_t ms, std::int32_t tick_ms) { return static_cast<std::uint32_t>(ms / tick_ms); };
  // Each wave is due at 100 + first_ms / tick_ms - 1, which gives 19 at 50 ms, 24 at 40 ms and 999
  // at 1 ms. Under AfterDeploy the net waits (500 + deploy) / tick. Under Client15535FromCreation
  // it waits only 500 / tick: 10, 12 or 500 ticks.
  const Case cases[] = {
      {50, NetInitialCooldown::AfterDeploy, 100 + 19, 100 + per(500 + deploy, 50)},
      {50, NetInitialCooldown::Client15535FromCreation, 100 + 19, 100 + 10},
      {40, NetInitialCooldown::Client15535FromCreation, 100 + 24, 100 + 12},
      // A tick under 2 ms counts milliseconds.
      {1, NetInitialCooldown::Client15535FromCreation, 100 + 999, 100 + 500},
  };
  for (const Case& c : cases) {
    // Each case builds a fresh board, so its tick length and net rule cannot carry over into the
    // next case.
    Board b = evolved_board("Valkyrie", [&](Calib& k) {
      k.tick_ms = c.tick_ms;
      k.net_initial_cooldown = c.net;
    });
    BattleState& st = *b.st;
    st.tick = 100;
    st.spawn_queue.push_back(entry(b, Team::Blue, "Valkyrie", {90000, 100000}));
    st.phase_spawn();
    ASSERT_EQ(st.evo.witch_waves.size(), 1u);
    EXPECT_EQ(st.evo.witch_waves[0].second, c.wave_due) << c.tick_ms;
    ASSERT_EQ(st.evo.nets.size(), 1u);
    EXPECT_EQ(st.evo.nets[0].ready_at, c.net_due) << c.tick_ms;
  }
}

TEST(EvoSpawn, AWaveDueAtOnceWhenItsFirstTimeIsUnderATick) {
  Board b = combat_test::board([](CardDb& db) {
    EvoDef e;
    e.base = *db.find("Valkyrie");
    // Only soul drain is set, with the first wave at 30 ms, which is under one 50 ms tick, and
    // with no net.
    e.soul_drain = SoulDrainDef{0, BuffApply{}, WitchWaves{30, 7000, 2}};
    combat_test::card(db, "Valkyrie").evo = e;
  });
  b.st->cards = combat_test::let_through(*b.st, b.row("Valkyrie"));
  b.st->tick = 7;
  b.st->spawn_queue.push_back(entry(b, Team::Blue, "Valkyrie", {90000, 100000}));
  b.st->phase_spawn();
  ASSERT_EQ(b.st->evo.witch_waves.size(), 1u);
  // 30 / 50 is 0 whole ticks, so the wave is due on spawn tick 7 itself. No net run opens because
  // this evolution defines none.
  EXPECT_EQ(b.st->evo.witch_waves[0].second, 7u);
  EXPECT_TRUE(b.st->evo.nets.empty());
}

TEST(EvoSpawn, ACannonLaysOneFlightPerBombAheadOfItself) {
  Board b = combat_test::board([](CardDb& db) {
    EvoDef e;
    e.base = *db.find("Cannon");
    // There are two bombs. One sits at x 27000 and lands 153000 ahead after 1300 ms; the other
    // sits at x 9000 on the cannon's own row after 49 ms. Both hit ground units for 120 before
    // level scaling.
    e.barrage = combat_test::ground_barrage({BarrageBomb{27000, 153000, 1300}, BarrageBomb{9000, 0, 49}}, 120);
    combat_test::card(db, "Cannon").evo = e;
  });
  BattleState& st = *b.st;
  st.cards = combat_test::let_through(st, b.row("Cannon"));
  const std::int32_t pct = *level_multiplier(*b.db, b.row("Cannon"), 11);
  // Damage is scaled by the level-11 percentage with integer division: 120 * pct / 100.
  const std::int32_t damage = 120 * pct / 100;
  struct Case {
    Team team;
    std::int32_t y;
    std::vector<Vec2> at;
  };
  // Bombs keep their own x, not the cannon's 90000. The ahead distance is added to y for Blue
  // (100000 + 153000 = 253000) and subtracted for Red (300000 - 153000 = 147000).
  const Case cases[] = {{Team::Blue, 100000, {{27000, 253000}, {9000, 100000}}},
                        {Team::Red, 300000, {{27000, 147000}, {9000, 300000}}}};
  for (const Case& c : cases) {
    // Spells are cleared between cases so each case counts only its own two flights. The first
    // case's cannon stays on the board.
    st.spells.clear();
    st.spawn_queue.push_back(entry(b, c.team, "Cannon", {90000, c.y}));
    st.phase_spawn();
    ASSERT_EQ(st.spells.size(), 2u);
    // A life in whole ticks, plus three ticks.
    const std::int32_t delays[] = {(26 + 3) * 50, (0 + 3) * 50};
    for (std::size_t i = 0; i < 2; ++i) {
      const Spell& sp = st.spells[i];
      EXPECT_EQ(sp.card, b.row("Cannon"));
      EXPECT_EQ(sp.team, c.team);
      EXPECT_EQ(sp.level, 11);
      EXPECT_EQ(sp.damage, damage);
      // Start and end of each flight are the same landing point, so only the delay differs between
      // the two.
      EXPECT_EQ(sp.motion, SpellMotion(FlightMotion{c.at[i], c.at[i], Vec2{}, delays[i]}));
    }
  }
}

TEST(EvoSpawn, AnEvolvedSpellCastsItsDecoyMirroredAcrossTheCentre) {
  const auto edit = [](CardDb& db) {
    EvoDef e;
    e.base = *db.find("Fireball");
    // The evolved Fireball's decoy card is Zap.
    e.mirror = *db.find("Zap");
    combat_test::card(db, "Fireball").evo = e;
  };
  Board b = combat_test::board(edit);
  const Vec2 at{60000, 250000};
  b.st->spawn_queue.push_back(entry(b, Team::Blue, "Fireball", at));
  b.st->phase_spawn();
  // What the two casts make on their own, the fireball's then the decoy's.
  Board one = combat_test::board();
  one.st->spawn_queue.push_back(entry(one, Team::Blue, "Fireball", at));
  // The decoy lands mirrored across the arena's width, at width - 60000, at the same y.
  one.st->spawn_queue.push_back(entry(one, Team::Blue, "Zap", {one.st->arena.width - at.x, at.y}));
  one.st->phase_spawn();
  EXPECT_FALSE(one.st->spells.empty());
  // Same spells in the same order and the same entity slot count, so the evolved cast adds nothing
  // that two plain casts would not make.
  EXPECT_EQ(b.st->spells, one.st->spells);
  EXPECT_EQ(b.st->ents.slot_count(), one.st->ents.slot_count());
}

TEST(EvoSpawn, AGhostOfAnEvolvedPairIsUnpickableOnItsFirstFrameUnderOneArm) {
  struct Case {
    GhostPairFirstFrame arm;
    const char* name;
    bool acquire_delay;
    bool first_frame;  // acquirable_from is spawn_tick + 1
  };
  // Only a pair unit (Knight) under Client15535Untargetable with no acquire delay is unpickable
  // until the tick after its spawn, 20 + 1 = 21. Giant is outside the pair, and an acquire delay
  // sets another value.
  const Case cases[] = {
      {GhostPairFirstFrame::Targetable, "Knight", false, false},
      {GhostPairFirstFrame::Client15535Untargetable, "Knight", false, true},
      {GhostPairFirstFrame::Client15535Untargetable, "Giant", false, false},  // not of a pair
      {GhostPairFirstFrame::Client15535Untargetable, "Knight", true, false},  // the delay holds instead
  };
  for (const Case& c : cases) {
    Board b = combat_test::board(
        [](CardDb& db) {
          EvoDef e;
          e.base = *db.find("Minions");
          GhostDef g;
          // Both halves of the pair are Knights, so a Knight queued on its own counts as a pair
          // unit, as the second case shows.
          g.pair = {PairUnit{*db.find("Knight")}, PairUnit{*db.find("Knight")}};
          e.ghost = g;
          combat_test::card(db, "Minions").evo = e;
        },
        [&](Calib& k) { k.ghost_pair_first_frame = c.arm; });
    BattleState& st = *b.st;
    st.tick = 20;
    PendingSpawn e = entry(b, Team::Blue, c.name, {90000, 100000});
    e.acquire_delay = c.acquire_delay;
    st.spawn_queue.push_back(e);
    st.phase_spawn();
    // The unit just spawned sits in the last entity slot.
    const std::uint32_t s = static_cast<std::uint32_t>(st.ents.slot_count() - 1);
    ASSERT_EQ(st.ents.card[s], b.row(c.name));
    const std::uint32_t from = st.ents.acquirable_from[s];
    if (c.first_frame) {
      EXPECT_EQ(from, 21u) << c.name;
    } else {
      // Only the inequality is checked. The exact value under the other arm or under an acquire
      // delay is not fixed here.
      EXPECT_NE(from, 21u) << c.name << " " << c.acquire_delay;
    }
  }
}

}  // namespace evo_spawn_test
}  // namespace kobrant
