// The periodic spawner pass, its emission points and the one door its units come through.
#include <gtest/gtest.h>

#include "combat_support.hpp"
#include "formation/sine.hpp"
#include "spawn/emission_points.hpp"
#include "state/unit_create_cards.hpp"

namespace kobrant {
namespace spawn_pass_test {

using combat_test::board;
using combat_test::Board;
using combat_test::card;

// The hut positions for each side; Red's stands 300000 further along y, and the expectations below
// are measured from these points.
const Vec2 kBlue{90000, 100000};
const Vec2 kRed{90000, 400000};

// A GoblinHut whose spawner block a test reshapes; the hut stands deployed at kBlue.
struct Hut {
  Board b;
  EntityId id;
  // The hut's slot index in the entity columns.
  std::uint32_t s() const { return id.index; }
  BattleState& st() { return *b.st; }
  // In creation order: freed slots are taken again, so slot order is not creation order.
  std::vector<std::uint32_t> made_by_hut() const {
    // Collects every live slot whose spawned_by is this hut, including units a test assigns by
    // hand, then orders them by creation_seq.
    std::vector<std::uint32_t> out;
    for (std::uint32_t j = 0; j < b.st->ents.slot_count(); ++j)
      if (b.st->ents.alive[j] && b.st->ents.spawned_by[j] == id) out.push_back(j);
    std::sort(out.begin(), out.end(), [&](std::uint32_t x, std::uint32_t y) {
      return b.st->ents.creation_seq[x] < b.st->ents.creation_seq[y];
    });
    return out;
  }
};

// The live slots in creation order, from the creation number `from` on.
std::vector<std::uint32_t> created_since(const BattleState& st, std::uint32_t from) {
  // Live slots whose creation_seq is at least `from`, oldest first; callers take `from` from
  // next_seq before the action under test.
  std::vector<std::uint32_t> out;
  for (std::uint32_t j = 0; j < st.ents.slot_count(); ++j)
    if (st.ents.alive[j] && st.ents.creation_seq[j] >= from) out.push_back(j);
  std::sort(out.begin(), out.end(),
            [&](std::uint32_t a, std::uint32_t b) { return st.ents.creation_seq[a] < st.ents.creation_seq[b]; });
  return out;
}

// One past the largest creation_seq among live slots, or 0 when none is alive, used as the cut-off
// for created_since.
std::uint32_t next_seq(const BattleState& st) {
  std::uint32_t n = 0;
  for (std::uint32_t j = 0; j < st.ents.slot_count(); ++j)
    if (st.ents.alive[j]) n = std::max(n, st.ents.creation_seq[j] + 1);
  return n;
}

Hut hut(const std::function<void(SpawnerDef&)>& shape, const combat_test::CalibEdit& calib = {},
        Team team = Team::Blue) {
  // The spawner edit runs inside the card-database edit, before the board is built, so the hut is
  // put down with the reshaped block.
  Hut h{board([&](CardDb& db) { shape(*card(db, "GoblinHut").spawner); }, calib), {}};
  h.b.clear_towers();
  // A Blue hut stands at kBlue and a Red one at kRed.
  h.id = h.b.put(team, "GoblinHut", team == Team::Blue ? kBlue : kRed);
  return h;
}

// Each case gives the hut spawn-speed buffs and compares the buffed step with the plain one.
TEST(SpawnSpeed, BuffsSpeedUpSlowAndStopTheClock) {
  struct Case {
    std::vector<std::int32_t> pcts;
    std::int32_t step;
    std::int32_t tick_ms = 50;
  };
  // The largest boost and the largest slow count, whatever their slots; a full slow stops even
  // a double boost.
  const Case cases[] = {{{}, 50},           {{130}, 65},          {{-30}, 35},         {{-100}, 0},
                        {{130, -30}, 45},   {{-30, 130}, 45},     {{150, 130}, 75},    {{-30, -20}, 35},
                        {{200, -100}, 0},   {{200, -150}, 0},     {{130}, 130, 100},   {{}, 100, 100}};
  for (const Case& c : cases) {
    Hut h = hut([](SpawnerDef&) {}, [&](Calib& cal) { cal.tick_ms = c.tick_ms; });
    // The buffs go into a copy of the card database, wrapped in a copy of CoreCards that then
    // replaces the state's cards, so the board's own database is left unchanged.
    auto db = std::make_shared<CardDb>(*h.b.db);
    const std::size_t first = db->buffs.size();
    for (const std::int32_t p : c.pcts) {
      BuffDef d;
      d.spawn_speed_pct = p;
      db->buffs.push_back(d);
    }
    auto core = std::make_shared<CoreCards>(*h.st().cards);
    core->db = db;
    h.st().cards = core;
    for (std::size_t k = 0; k < c.pcts.size(); ++k)
      h.st().ents.buff(h.s(), k).id = static_cast<std::uint16_t>(first + k + 1);
    // At 50 ms, {130} gives 65 and {-30} gives 35, while {130, -30} gives 45, about 50 * 1.3 * 0.7
    // = 45.5 rounded down; any slow of -100 or beyond gives 0, even beside a boost.
    EXPECT_EQ(h.st().spawn_speed_step(h.s(), true), c.step) << c.pcts.size();
    // With buffs left out, the step is the plain tick length.
    EXPECT_EQ(h.st().spawn_speed_step(h.s(), false), c.tick_ms);
  }
}

// Both kinds of spawner run their clock at the buffed step.
TEST(SpawnSpeed, ThePassRunsTheClockAtTheBuffedStep) {
  for (const SpawnSource source : {SpawnSource::Columns, SpawnSource::ActionInterval}) {
    Hut h = hut([&](SpawnerDef& sp) { sp.source = source; });
    auto db = std::make_shared<CardDb>(*h.b.db);
    BuffDef d;
    d.spawn_speed_pct = 130;
    db->buffs.push_back(d);
    auto core = std::make_shared<CoreCards>(*h.st().cards);
    core->db = db;
    h.st().cards = core;
    h.st().ents.buff(h.s(), 0).id = static_cast<std::uint16_t>(db->buffs.size());
    // From 1000 ms, one pass at the 130 percent boost takes 65 instead of 50, leaving 935.
    h.st().ents.spawn_ms[h.s()] = 1000;
    h.st().spawner_pass();
    EXPECT_EQ(h.st().ents.spawn_ms[h.s()], 935) << static_cast<int>(source);
  }
}

// Each case sets number, interval and pause, the timer and the wave count left, runs one pass and
// checks the reload and the units made.
TEST(SpawnerPass, TimersReloadByTheCalibration) {
  struct Case {
    const char* name;
    std::int32_t number, interval, pause;
    std::int32_t ms, left;  // the timer before the pass
    combat_test::CalibEdit calib;
    std::int32_t after_ms, after_left;
    std::size_t made;
  };
  // At the 50 ms tick, "carried" goes 20 - 50 = -30, emits one unit and reloads 500 - 30 = 470
  // with one unit of the wave left; "dropped" discards the -30 and reloads 500; the last unit
  // reloads the 3500 ms pause, or 3500 - 500 = 3000 when the pause counts from the first unit; 51
  // only falls to 1.
  const Case cases[] = {
      {"carried", 2, 500, 3500, 20, 0, {}, 470, 1, 1},
      {"dropped", 2, 500, 3500, 20, 0, [](Calib& c) { c.spawner_timer_leftover = SpawnerTimerLeftover::Dropped; },
       500, 1, 1},
      {"pause after the last", 2, 500, 3500, 50, 1, {}, 3500, 0, 1},
      {"pause after the first", 2, 500, 3500, 50, 1,
       [](Calib& c) { c.spawner_pause_anchor = SpawnerPauseAnchor::AfterFirstUnit; }, 3000, 0, 1},
      {"not due", 2, 500, 3500, 51, 1, {}, 1, 1, 0},
      {"whole wave at once", 3, 0, 3500, 0, 0, {}, 3450, 0, 3},
      // Still due after a whole wave: the next wave waits for the next pass.
      {"one wave a pass", 2, 0, 100, -500, 0, {}, -450, 0, 2},
  };
  // With interval 0 a wave comes out in one pass: 0 - 50 + 3500 = 3450 with three units, and -500
  // - 50 + 100 = -450 with only two, although the timer is still due.
  for (const Case& c : cases) {
    Hut h = hut(
        [&](SpawnerDef& sp) {
          sp.number = c.number;
          sp.interval_ms = c.interval;
          sp.pause_time_ms = c.pause;
        },
        c.calib);
    h.st().ents.spawn_ms[h.s()] = c.ms;
    h.st().ents.spawn_wave_left[h.s()] = c.left;
    h.st().spawner_pass();
    EXPECT_EQ(h.st().ents.spawn_ms[h.s()], c.after_ms) << c.name;
    EXPECT_EQ(h.st().ents.spawn_wave_left[h.s()], c.after_left) << c.name;
    // The hut had made nothing before, so made_by_hut counts exactly the units this pass emitted.
    EXPECT_EQ(h.made_by_hut().size(), c.made) << c.name;
  }
}

// Real cards with unedited spawner blocks: in one due pass the huts and the Tombstone emit one
// unit, the Witch four and the FirespiritHut two.
TEST(SpawnerPass, TableSpawnersEmitTheirUnits) {
  struct Case {
    const char* card;
    const char* unit;
    std::size_t wave;
  };
  for (const Case c : {Case{"GoblinHut", "SpearGoblin", 1}, Case{"BarbarianHut", "Barbarian", 1},
                       Case{"Tombstone", "Skeleton", 1}, Case{"Witch", "Skeleton", 4}, Case{"FirespiritHut", "FireSpirit", 2}}) {
    Board b = board();
    b.clear_towers();
    const EntityId s = b.put(Team::Blue, c.card, kBlue);
    // A zero timer makes the spawner due on this pass.
    b.st->ents.spawn_ms[s.index] = 0;
    const std::uint32_t from = next_seq(*b.st);
    b.st->spawner_pass();
    const auto made = created_since(*b.st, from);
    EXPECT_EQ(made.size(), c.wave) << c.card;
    for (const std::uint32_t m : made) EXPECT_EQ(b.db->card(b.st->ents.card[m]).name, c.unit) << c.card;
  }
}

TEST(SpawnerPass, WholeWaveStandsOnDistinctPoints) {
  // Three units with no interval and no radius, so no ring is laid; they must still stand on
  // distinct points.
  Hut h = hut([](SpawnerDef& sp) {
    sp.number = 3;
    sp.interval_ms = 0;
    sp.radius.reset();
  });
  h.st().ents.spawn_ms[h.s()] = 0;
  h.st().spawner_pass();
  const auto made = h.made_by_hut();
  ASSERT_EQ(made.size(), 3u);
  EXPECT_NE(h.st().ents.pos[made[0]], h.st().ents.pos[made[1]]);
  EXPECT_NE(h.st().ents.pos[made[1]], h.st().ents.pos[made[2]]);
  for (const std::uint32_t m : made) {
    EXPECT_EQ(h.st().ents.deploy_ms[m], 0);  // spawned units come deployed
    // Each unit's source is the hut's card row.
    EXPECT_EQ(h.st().ents.source[m], h.b.row("GoblinHut"));
  }
}

TEST(SpawnerPass, FullLimitSkipsUnitsButKeepsTheCadence) {
  Hut h = hut([](SpawnerDef& sp) {
    sp.number = 2;
    sp.interval_ms = 500;
    sp.limit = 2;
  });
  for (int i = 0; i < 2; ++i) {
    // Two Knights assigned to the hut fill its limit of two before the pass.
    const EntityId g = h.b.put(Team::Blue, "Knight", {60000 + 20000 * i, 60000});
    h.st().ents.spawned_by[g.index] = h.id;
  }
  h.st().ents.spawn_ms[h.s()] = 0;
  h.st().spawner_pass();
  // Still two: the due unit is skipped, yet the timer reloads 0 - 50 + 500 = 450 and the wave
  // moves on to one unit left.
  EXPECT_EQ(h.made_by_hut().size(), 2u);
  EXPECT_EQ(h.st().ents.spawn_ms[h.s()], 450);
  EXPECT_EQ(h.st().ents.spawn_wave_left[h.s()], 1);
  // One place frees: the next unit comes.
  h.st().ents.remove(h.st().ents.id_of(h.made_by_hut()[0]));
  h.st().ents.spawn_ms[h.s()] = 0;
  h.st().spawner_pass();
  // Back to two: one new unit took the freed place.
  EXPECT_EQ(h.made_by_hut().size(), 2u);
}

// A spawner that is still deploying or stunned keeps its timer; only when both are zero does the
// 50 ms step apply.
TEST(SpawnerPass, DeployingAndStunnedSpawnersWait) {
  Hut h = hut([](SpawnerDef&) {});
  h.st().ents.spawn_ms[h.s()] = 500;
  h.st().ents.deploy_ms[h.s()] = 50;
  h.st().spawner_pass();
  EXPECT_EQ(h.st().ents.spawn_ms[h.s()], 500);
  h.st().ents.deploy_ms[h.s()] = 0;
  h.st().ents.stun_ms[h.s()] = 100;
  h.st().spawner_pass();
  EXPECT_EQ(h.st().ents.spawn_ms[h.s()], 500);
  h.st().ents.stun_ms[h.s()] = 0;
  h.st().spawner_pass();
  EXPECT_EQ(h.st().ents.spawn_ms[h.s()], 450);
}

// A gate that opens at 50 percent of hit points, with no start time.
TEST(SpawnerPass, BelowHpGateOpensAtItsShareAndEmitsNextTick) {
  Hut h = hut([](SpawnerDef& sp) {
    sp.below_hp_pct = 50;
    sp.start_time_ms = 0;
  });
  BattleState& st = h.st();
  st.ents.spawn_ms[h.s()] = 0;
  // One point above half the maximum is still over the share, so the gate stays closed and nothing
  // is made.
  st.ents.hp[h.s()] = st.ents.max_hp[h.s()] / 2 + 1;
  st.tick = 40;
  st.spawner_pass();
  EXPECT_TRUE(st.evo.spawn_gates.empty());
  EXPECT_TRUE(h.made_by_hut().empty());
  st.ents.max_hp[h.s()] = 1000;
  // 500 of 1000 is exactly the share, and the gate opens at equality.
  st.ents.hp[h.s()] = 500;
  st.ents.spawn_ms[h.s()] = 777;
  st.spawner_pass();
  ASSERT_EQ(st.evo.spawn_gates.size(), 1u);
  // The gate records the hut with the next tick, 40 + 1, and the timer restarts at start_time_ms,
  // 0, replacing the 777.
  EXPECT_EQ(st.evo.spawn_gates[0], (IdU32{h.id, 41u}));
  EXPECT_EQ(st.ents.spawn_ms[h.s()], 0);
  EXPECT_TRUE(h.made_by_hut().empty());
  st.spawner_pass();  // still tick 40: shut
  EXPECT_TRUE(h.made_by_hut().empty());
  st.tick = 41;
  st.spawner_pass();
  // At tick 41 the gate's unit comes out.
  EXPECT_EQ(h.made_by_hut().size(), 1u);
}

TEST(SpawnerPass, AGateStartsItsTimerAndLeavesWithItsUnit) {
  Hut h = hut([](SpawnerDef& sp) {
    sp.below_hp_pct = 50;
    sp.start_time_ms = 300;
  });
  BattleState& st = h.st();
  // 1 hit point is below the share, so the first pass opens the gate.
  st.ents.hp[h.s()] = 1;
  st.spawner_pass();
  ASSERT_EQ(st.evo.spawn_gates.size(), 1u);
  // Opening the gate loads start_time_ms, 300, into the timer.
  EXPECT_EQ(st.ents.spawn_ms[h.s()], 300);
  // With the hut removed, the next pass drops its gate.
  st.ents.remove(h.id);
  st.spawner_pass();
  EXPECT_TRUE(st.evo.spawn_gates.empty());
}

// What the units of each kind of spawner carry: their point, deploy time, source and delay.
TEST(SpawnerPass, WhatAnEmittedUnitCarries) {
  // Both spawner sources, each under its own trace label.
  for (const SpawnSource source : {SpawnSource::Columns, SpawnSource::ActionInterval}) {
    SCOPED_TRACE(static_cast<int>(source));
    Hut h = hut(
        [&](SpawnerDef& sp) {
          sp.source = source;
          sp.number = 1;
          sp.radius.reset();  // a ring would not look at the location
          // A location two and three cells from the hut, which the expectations below read in the
          // owner's forward frame.
          sp.to_location = std::pair<std::int32_t, std::int32_t>{2, 3};
          sp.emit_deploy_ms = 700;
        },
        {}, Team::Red);
    BattleState& st = h.st();
    st.ents.source[h.s()] = h.b.row("Knight");  // the hut came from another card
    st.ents.spawn_ms[h.s()] = 0;
    st.spawner_pass();
    const auto made = h.made_by_hut();
    ASSERT_EQ(made.size(), 1u);
    const std::uint32_t m = made[0];
    const std::int32_t c = st.arena.cell;
    // Forward for Red is down the board (the first step may nudge a unit that still deploys).
    EXPECT_EQ(st.ents.pos[m].x, kRed.x - 2 * c);
    // y is allowed 18 off to cover the first step.
    EXPECT_NEAR(st.ents.pos[m].y, kRed.y - 3 * c, 18);
    EXPECT_EQ(st.ents.source[m], h.b.row("Knight"));
    const bool interval = source == SpawnSource::ActionInterval;
    // Only the interval source gives its units the 700 ms emit deploy and an acquire time after
    // the current tick; column units come deployed and can be acquired at once.
    EXPECT_EQ(st.ents.deploy_ms[m], interval ? 700 : 0);
    EXPECT_EQ(st.ents.acquirable_from[m] > st.tick, interval);
  }
}

// A furnace's interval spawner stands still through its hold and while its quick rhythm runs.
TEST(SpawnerPass, AFurnaceHoldsItsIntervalSpawner) {
  Hut h = hut([](SpawnerDef& sp) { sp.source = SpawnSource::ActionInterval; });
  BattleState& st = h.st();
  FurnaceRun run;
  run.id = h.id;
  // hold_until 50 holds the clock through tick 50 itself and lets it run from tick 51.
  run.hold_until = 50;
  st.evo.furnaces.push_back(run);
  st.ents.spawn_ms[h.s()] = 5000;
  st.tick = 50;
  st.spawner_pass();
  EXPECT_EQ(st.ents.spawn_ms[h.s()], 5000);
  st.tick = 51;
  st.spawner_pass();
  EXPECT_EQ(st.ents.spawn_ms[h.s()], 4950);
  // A quick rhythm holds the clock again, even after the hold tick has passed.
  st.evo.furnaces[0].quick = true;
  st.spawner_pass();
  EXPECT_EQ(st.ents.spawn_ms[h.s()], 4950);
}

TEST(SpawnerPass, DrillHoldResumesOnThe38thTick) {
  Hut h = hut([](SpawnerDef&) {});
  BattleState& st = h.st();
  // A drill run on the hut: the clock stays held at ticks 11 and 47 and runs at 48, 38 ticks after
  // the 10 in the record.
  st.evo.drills.push_back(DrillRun{h.id, 0, 10, 0, 0});
  st.ents.spawn_ms[h.s()] = 5000;
  for (const std::uint32_t t : {11u, 47u}) {
    st.tick = t;
    st.spawner_pass();
    EXPECT_EQ(st.ents.spawn_ms[h.s()], 5000) << t;
  }
  st.tick = 48;
  st.spawner_pass();
  EXPECT_EQ(st.ents.spawn_ms[h.s()], 4950);
}

TEST(EmissionPoints, RingsStepByWholeDegrees) {
  Hut h = hut([](SpawnerDef&) {}, [](Calib& c) { c.spawner_spawn_point = SpawnPoint::Client16402Measured; });
  const BattleState& st = h.st();
  // Without a radius there is no ring, and nullopt comes back.
  EXPECT_EQ(measured_ring_points(st, h.s(), std::nullopt, 3), std::nullopt);
  struct Case {
    std::int32_t number;
    std::vector<std::int32_t> angles;
  };
  // Angles step by 360 / number in whole degrees: 7 units step 51, so the last stands at 306
  // rather than near 309; 0 and 1 both give one point at 0.
  for (const Case& c : {Case{0, {0}}, Case{1, {0}}, Case{3, {0, 120, 240}}, Case{7, {0, 51, 102, 153, 204, 255, 306}}}) {
    const auto pts = measured_ring_points(st, h.s(), 9000, c.number);
    ASSERT_TRUE(pts);
    ASSERT_EQ(pts->size(), c.angles.size()) << c.number;
    for (std::size_t k = 0; k < c.angles.size(); ++k) {
      // x takes sin1024 of the angle plus 90, a cosine, and y the sine; each is scaled by the
      // radius and divided by 1024.
      const Vec2 want{kBlue.x + 9000 * sin1024(c.angles[k] + 90) / 1024, kBlue.y + 9000 * sin1024(c.angles[k]) / 1024};
      EXPECT_EQ((*pts)[k], want) << c.number << " " << k;
    }
  }
  // With a shift the ring turns with the facing; a facing the sine table reads the same at 0, 1 and
  // 359 degrees is taken as 0.
  Hut turned = hut([](SpawnerDef&) {}, [](Calib& c) { c.spawner_spawn_point = SpawnPoint::Client16402Measured; });
  auto cards = std::make_shared<CardDb>(*turned.b.db);
  combat_test::card(*cards, "GoblinHut").formation.spawn_angle_shift_deg = 10;
  turned.st().cards = core_cards_of(cards);
  // Facing (256, 0) reads as 0 degrees, so the single point sits at the 10-degree shift alone.
  turned.st().ents.facing[turned.s()] = Vec2{256, 0};
  const auto pts = measured_ring_points(turned.st(), turned.s(), 9000, 1);
  ASSERT_TRUE(pts);
  EXPECT_EQ((*pts)[0], (Vec2{kBlue.x + 9000 * sin1024(100) / 1024, kBlue.y + 9000 * sin1024(10) / 1024}));
}

TEST(EmissionPoints, DescendingRingPutsTheLargestAngleFirst) {
  // Without the first step the units stand where they were put down.
  Hut h = hut(
      [](SpawnerDef& sp) {
        sp.number = 3;
        sp.interval_ms = 0;
        sp.radius = 9000;
      },
      [](Calib& c) { c.spawned_first_step = SpawnedFirstStep::None; });
  h.st().ents.spawn_ms[h.s()] = 0;
  h.st().spawner_pass();
  const auto made = h.made_by_hut();
  ASSERT_EQ(made.size(), 3u);
  // The ring is recomputed for the same hut, radius and count, to compare against.
  const auto ring = *measured_ring_points(h.st(), h.s(), 9000, 3);
  // Creation order runs from the largest angle down: the first unit stands on ring[2], at 240
  // degrees, and the last on ring[0].
  EXPECT_EQ(h.st().ents.pos[made[0]], ring[2]);
  EXPECT_EQ(h.st().ents.pos[made[2]], ring[0]);
}

TEST(EmissionPoints, SpawnPointByTheCalibration) {
  struct Case {
    const char* name;
    SpawnPoint option;
    Team team;
    std::optional<std::int32_t> radius;
    Vec2 offset;
  };
  // InFrontAtOwnRadius goes forward by the spawner radius when one is set and by the hut's own
  // radius otherwise, forward being -y for Red and +y for Blue; AtCentre returns the hut's own
  // point.
  const Case cases[] = {
      {"red in front at own radius", SpawnPoint::InFrontAtOwnRadius, Team::Red, std::nullopt, {0, -9000}},
      {"blue at the spawner radius", SpawnPoint::InFrontAtOwnRadius, Team::Blue, 4000, {0, 4000}},
      {"centre", SpawnPoint::AtCentre, Team::Red, std::nullopt, {0, 0}},
  };
  for (const Case& c : cases) {
    Hut h = hut([&](SpawnerDef& sp) { sp.radius = c.radius; },
                [&](Calib& cal) { cal.spawner_spawn_point = c.option; }, c.team);
    // The hut's own radius is set to 9000 so that the case without a spawner radius has a known
    // distance.
    h.st().ents.radius[h.s()] = 9000;
    const Vec2 at = h.st().ents.pos[h.s()];
    const Vec2 p = h.st().spawn_point(h.s(), *h.b.db->card(h.b.row("GoblinHut")).spawner);
    EXPECT_EQ(p, Vec2::checked_add(at, c.offset)) << c.name;
  }
  // The measured point: forward by both radii.
  Hut h = hut([](SpawnerDef&) {});
  const SpawnerDef& sp = *h.b.db->card(h.b.row("GoblinHut")).spawner;
  // Under the default point, the forward distance is the spawned unit's collision radius plus the
  // hut's radius.
  const std::int32_t d = h.b.db->card(sp.unit).collision_radius + h.st().ents.radius[h.s()];
  EXPECT_EQ(h.st().spawn_point(h.s(), sp), (Vec2{kBlue.x, kBlue.y + d}));
}

TEST(EmissionPoints, WaterTurnsThePointSideways) {
  Hut h = hut([](SpawnerDef&) {});
  BattleState& st = h.st();
  const SpawnerDef& sp = *h.b.db->card(h.b.row("GoblinHut")).spawner;
  const std::int32_t d = h.b.db->card(sp.unit).collision_radius + st.ents.radius[h.s()];
  // Stand so that the forward point lies in the river, left and right of the centre line.
  const std::int32_t river = (st.arena.water_y_min + st.arena.water_y_max) / 2;
  struct Case {
    std::int32_t x;
    std::int32_t dx;
  };
  // Left of the centre line the point turns toward smaller x, and at the centre line toward larger
  // x, by the same distance d.
  for (const Case c : {Case{40000, -d}, Case{st.arena.width / 2, d}}) {
    // Away from the bridges: the river is water there.
    const Vec2 at{c.x, river - d};
    // A case standing at a bridge, where the river cell is not water, is skipped.
    if ((st.arena.bits_at({c.x, river}) & st.arena.bit_water) == 0) continue;
    st.ents.pos[h.s()] = at;
    EXPECT_EQ(st.spawn_point(h.s(), sp), (Vec2{c.x + c.dx, at.y})) << c.x;
  }
  // A tangent circle that only touches a water cell does not turn.
  const std::int32_t u = h.b.db->card(sp.unit).collision_radius;
  // The forward point falls at water_y_min - u, so the unit's circle of radius u reaches exactly
  // to the water's edge.
  st.ents.pos[h.s()] = {40000, st.arena.water_y_min - u - d};
  // The cell just past the edge is water, so the point stays forward because the circle only
  // touches it, and not because no water is near.
  ASSERT_NE(st.arena.bits_at({40000, st.arena.water_y_min + 1}) & st.arena.bit_water, 0);
  EXPECT_EQ(st.spawn_point(h.s(), sp), (Vec2{40000, st.arena.water_y_min - u}));
  Calib& cal = st.calib;
  // With the water turn off, the point stays forward even inside the river.
  cal.emission_water_turn = EmissionWaterTurn::None;
  st.ents.pos[h.s()] = {40000, river - d};
  EXPECT_EQ(st.spawn_point(h.s(), sp), (Vec2{40000, river}));
}

TEST(CreateEmissions, SortsBySideThenSpawnerThenIndex) {
  Hut h = hut([](SpawnerDef&) {});
  BattleState& st = h.st();
  const std::uint16_t knight = h.b.row("Knight");
  // Builds an emission of a level-11 Knight with a sequence, an index and an x that identifies it
  // in the checks.
  auto emission = [&](Team team, std::uint32_t seq, std::uint32_t index, std::int32_t x) {
    PendingSpawn p;
    p.team = team;
    p.card = knight;
    p.level = 11;
    p.pos = {x, team == Team::Blue ? 100000 : 400000};
    p.deploy_ms = 0;
    return Emission{seq, index, team, p};
  };
  const std::vector<Emission> given{emission(Team::Red, 1, 0, 10000), emission(Team::Blue, 5, 1, 20000),
                                    emission(Team::Blue, 5, 0, 30000), emission(Team::Blue, 3, 0, 40000)};
  std::vector<Emission> batch = given;
  const std::uint32_t from = next_seq(st);
  // Units are created Blue before Red, then by lower sequence, then by lower index: Blue 3/0, Blue
  // 5/0, Blue 5/1, Red 1/0, so x runs 40000, 30000, 20000, 10000.
  st.create_emissions(batch, false);
  // create_emissions consumes the batch it is given.
  EXPECT_TRUE(batch.empty());
  const auto made = created_since(st, from);
  ASSERT_EQ(made.size(), 4u);
  EXPECT_EQ(st.ents.pos[made[0]].x, 40000);
  EXPECT_EQ(st.ents.pos[made[1]].x, 30000);
  EXPECT_EQ(st.ents.pos[made[2]].x, 20000);
  EXPECT_EQ(st.ents.pos[made[3]].x, 10000);

  // One tick later: queued in the same order, behind what the queue held.
  st.calib.spawner_emission_timing = SpawnerEmissionTiming::SpawnPhaseNextTick;
  // One record already queued, so the four new ones must land behind it.
  st.spawn_queue.push_back(given[0].spawn);
  batch = given;
  st.create_emissions(batch, true);
  ASSERT_EQ(st.spawn_queue.size(), 5u);
  // This timing creates nothing new; the count since `from` is still the first four.
  EXPECT_EQ(created_since(st, from).size(), 4u);
  EXPECT_EQ(st.spawn_queue[1].pos.x, 40000);
  EXPECT_EQ(st.spawn_queue[2].pos.x, 30000);
  EXPECT_EQ(st.spawn_queue[3].pos.x, 20000);
  EXPECT_EQ(st.spawn_queue[4].pos.x, 10000);
}

TEST(CreateEmissions, WritesTheRecordsColumns) {
  Hut h = hut([](SpawnerDef&) {});
  BattleState& st = h.st();
  st.tick = 100;
  struct Case {
    std::uint8_t slide_ticks;
    std::optional<std::int32_t> deploy_ms;
    std::uint32_t until;
    std::int32_t deploy_after;
  };
  // The Knight's own deploy time, which a record without deploy_ms takes.
  const std::int32_t own = h.b.db->card(h.b.row("Knight")).deploy_time_ms;
  // A slide of n ticks sets death_slide_until to tick + n, as in 100 + 3 = 103, while 0 leaves it
  // 0; a given deploy_ms is kept as it is.
  for (const Case c : {Case{0, 0, 0, 0}, Case{3, 500, 103, 500}, Case{1, std::nullopt, 101, own}}) {
    PendingSpawn p;
    p.card = h.b.row("Knight");
    p.level = 11;
    p.pos = {60000, 60000};
    p.slide_ticks = c.slide_ticks;
    p.deploy_ms = c.deploy_ms;
    p.owner = h.id;
    p.facing = Vec2{0, -256};
    std::vector<Emission> batch{Emission{0, 0, Team::Blue, p}};
    const std::uint32_t from = next_seq(st);
    st.create_emissions(batch, false);
    const auto made = created_since(st, from);
    ASSERT_EQ(made.size(), 1u);
    const std::uint32_t s = made[0];
    EXPECT_EQ(st.ents.death_slide_until[s], c.until);
    EXPECT_EQ(st.ents.deploy_ms[s], c.deploy_after);
    EXPECT_EQ(st.ents.spawned_by[s], h.id);
    EXPECT_EQ(st.ents.facing[s], (Vec2{0, -256}));
  }
  // The first update, when asked for, gives a new troop its first target in the same tick.
  for (const bool first : {false, true}) {
    // A Red Knight 4000 away gives the new Blue troop a target to find in its first update.
    const EntityId foe = h.b.put(Team::Red, "Knight", {60000, 64000});
    PendingSpawn p;
    p.team = Team::Blue;
    p.card = h.b.row("Knight");
    p.level = 11;
    p.pos = {60000, 60000};
    p.deploy_ms = 0;
    std::vector<Emission> batch{Emission{0, 0, Team::Blue, p}};
    const std::uint32_t from = next_seq(st);
    st.create_emissions(batch, first);
    const auto made = created_since(st, from);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(st.ents.target[made[0]].has_value(), first) << first;
    // Both are removed so the next iteration starts without either.
    st.ents.remove(foe);
    st.ents.remove(st.ents.id_of(made[0]));
  }
  // A building row stands as a building.
  PendingSpawn cannon;
  cannon.card = h.b.row("Cannon");
  cannon.level = 11;
  cannon.pos = {60000, 60000};
  std::vector<Emission> built{Emission{0, 0, Team::Blue, cannon}};
  const std::uint32_t before = next_seq(st);
  st.create_emissions(built, false);
  const auto stands = created_since(st, before);
  ASSERT_EQ(stands.size(), 1u);
  EXPECT_EQ(st.ents.kind[stands[0]], EntityKind::Building);
  // A spell row creates nothing.
  PendingSpawn spell;
  spell.card = h.b.row("Fireball");
  std::vector<Emission> batch{Emission{0, 0, Team::Blue, spell}};
  const std::uint32_t from = next_seq(st);
  // Even with the first update asked for, a spell row makes no unit.
  st.create_emissions(batch, true);
  EXPECT_TRUE(created_since(st, from).empty());
}

}  // namespace spawn_pass_test
}  // namespace kobrant
