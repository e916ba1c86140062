// The Status-phase runs of hero abilities: each run's timeline at 50 ms ticks, what a run that
// no longer fits its unit or card does, and every calibration arm the passes read.
#include <gtest/gtest.h>

#include "hero_runs_support.hpp"
#include "status/status_cards.hpp"

namespace kobrant {
namespace hero_runs_status_test {

using hero_runs_test::battle;
using hero_runs_test::fixture;
using hero_runs_test::put;
using hero_runs_test::RunBuff;

// Looks the card up in the shared fixture, which is built once, so a row is the same in every
// battle these tests make.
CardRow row(const char* name) { return fixture().row(name); }

// Buff slot ids are stored one above the buff row, so an id of 0 reads as an empty slot; the ramp
// test relies on this when it checks for a cleared buff with `id == 0`.
BuffSlot slot_of(RunBuff b, std::int32_t ms) {
  BuffSlot s;
  s.id = static_cast<std::uint16_t>(fixture().buff(b) + 1);
  s.ms = ms;
  return s;
}

// At 50 ms ticks from the run's tick 100, the fixture's GroundToAir values of 500 and 3000 ms fall
// on ticks 110 and 160. At 110 the unit becomes TestLiftAir. From 150 it carries TestLift again
// but is still flying. At 160 flying clears and the run is gone.
TEST(HeroRunsStatus, ALiftTurnsTheUnitAndBackThenEnds) {
  auto st = battle();
  const std::uint32_t u = put(*st, "TestLift");
  const EntityId id = st->ents.id_of(u);
  st->lifts.push_back(LiftRun{id, 100, row("TestLift")});
  struct Seen {
    std::uint32_t tick;
    const char* card;
    bool flying;
    bool running;
  };
  for (const Seen c : {Seen{109, "TestLift", false, true}, Seen{110, "TestLiftAir", true, true},
                       Seen{149, "TestLiftAir", true, true}, Seen{150, "TestLift", true, true},
                       Seen{159, "TestLift", true, true}, Seen{160, "TestLift", false, false}}) {
    // Every tick from the current one up to the checkpoint gets its own lift_pass, so no step of
    // the timeline is skipped.
    for (std::uint32_t t = st->tick; t <= c.tick; ++t) {
      st->tick = t;
      st->lift_pass();
    }
    // Starting after the checkpoint means the next checkpoint's loop does not pass the same tick
    // twice.
    st->tick = c.tick + 1;
    EXPECT_EQ(st->ents.card[u], row(c.card)) << c.tick;
    EXPECT_EQ(st->ents.flying[u], c.flying) << c.tick;
    EXPECT_EQ(st->lifts.size(), c.running ? 1u : 0u) << c.tick;
  }
}

// Each run here fails in one of two ways. The lift run names Knight while its unit is TestLift,
// and the siege run names TestLane, which carries no siege. The quest and ramp runs sit on a plain
// Knight, which has neither ability. The rest belong to a unit marked dead. Tick 105 puts every
// run past its tick 100, and a single pass of each kind empties every list.
TEST(HeroRunsStatus, ARunWhoseUnitOrCardNoLongerFitsIsDropped) {
  auto st = battle();
  st->tick = 105;
  const std::uint32_t u = put(*st, "TestLift");
  const std::uint32_t plain = put(*st, "Knight");
  const std::uint32_t dead = put(*st, "TestSiege");
  const EntityId gone = st->ents.id_of(dead);
  st->ents.alive[dead] = false;
  st->lifts = {LiftRun{st->ents.id_of(u), 100, row("Knight")}, LiftRun{gone, 100, row("TestLift")}};
  st->warps.sieges = {SiegeRun{st->ents.id_of(plain), row("TestLane"), 100}, SiegeRun{gone, row("TestSiege"), 100}};
  st->quests = {QuestRun{st->ents.id_of(plain), 100}};
  st->warps.ramps = {RampRun{st->ents.id_of(plain), 1, 100, Vec2{}}};
  st->lift_pass();
  st->siege_pass();
  st->quest_pass();
  st->ramp_pass();
  EXPECT_TRUE(st->lifts.empty());
  EXPECT_TRUE(st->warps.sieges.empty());
  EXPECT_TRUE(st->quests.empty());
  EXPECT_TRUE(st->warps.ramps.empty());
}

// The start delay of 1000 ms ends at tick 120 (100 + 1000 / 50). So tick 120 still lies inside it
// and tick 121 lies after it.
TEST(HeroRunsStatus, AQuestFillsAfterItsStartDelayAndStepsUpToTheTopLevel) {
  // start_delay 1000, interval 500, max_resets 2, three levels; 50 ms ticks from born 100.
  struct Case {
    QuestRun run;
    std::uint32_t tick;
    QuestRun after;
  };
  const EntityId any{};
  // At 120, a run filled to 450 does not move, because no tick time is added, while a run filled
  // to 500 resets to 0 and both counts go to 1. At 121, 400 + 50 = 450 stays below 500, and 450 +
  // 50 reaches it and steps. In the fifth case the first count holds at 2 while the second goes
  // from 1 to 2 and the run stops. A run that is already stopped is left untouched.
  const Case cases[] = {
      // Within the start delay only a full interval steps up.
      {QuestRun{any, 100, 450, 0, 0, false}, 120, QuestRun{any, 100, 450, 0, 0, false}},
      {QuestRun{any, 100, 500, 0, 0, false}, 120, QuestRun{any, 100, 0, 1, 1, false}},
      // After it the tick's time is added first.
      {QuestRun{any, 100, 400, 0, 0, false}, 121, QuestRun{any, 100, 450, 0, 0, false}},
      {QuestRun{any, 100, 450, 0, 0, false}, 121, QuestRun{any, 100, 0, 1, 1, false}},
      {QuestRun{any, 100, 450, 2, 1, false}, 121, QuestRun{any, 100, 0, 2, 2, true}},
      // A stopped run stays as it is.
      {QuestRun{any, 100, 900, 1, 2, true}, 121, QuestRun{any, 100, 900, 1, 2, true}},
  };
  // A fresh battle for each case means no run carries over. The id is patched in because the
  // unit's EntityId is known only once it has been put down.
  for (const Case& c : cases) {
    auto st = battle();
    const EntityId id = st->ents.id_of(put(*st, "TestQuest"));
    QuestRun run = c.run;
    run.id = id;
    st->quests = {run};
    st->tick = c.tick;
    st->quest_pass();
    QuestRun want = c.after;
    want.id = id;
    ASSERT_EQ(st->quests.size(), 1u);
    EXPECT_EQ(st->quests[0], want) << c.run.filled_ms << " at " << c.tick;
  }
}

// A run whose born tick (200) lies after the current tick (150) makes quest_pass throw
// InternalError rather than produce a negative elapsed time.
TEST(HeroRunsStatus, AQuestBornAfterTheTickIsAnInternalError) {
  auto st = battle();
  st->quests = {QuestRun{st->ents.id_of(put(*st, "TestQuest")), 200}};
  st->tick = 150;
  EXPECT_THROW(st->quest_pass(), InternalError);
}

// Both arms reset the target at tick 110, which is 500 ms (reset_target_ms) after tick 100.
// NextTick leaves no stun. Client15535TwoTickHold leaves 150 ms. After the unit re-aims, the
// target stays, so the reset happens once. At tick 180, which is 4000 ms (the buff's time) after
// tick 100, the unit goes back to TestSiege with attack_seq 0 and no target, and the run ends.
TEST(HeroRunsStatus, ASiegeResetsItsTargetAndTurnsBackAfterItsBuff) {
  struct Case {
    SiegeResetHold arm;
    std::int32_t stun_at_reset;
  };
  for (const Case c : {Case{SiegeResetHold::NextTick, 0}, Case{SiegeResetHold::Client15535TwoTickHold, 150}}) {
    auto st = battle();
    st->calib.siege_reset_hold = c.arm;
    const std::uint32_t u = put(*st, "TestSiegeUnit");
    const std::uint32_t foe = put(*st, "Knight", Team::Red);
    st->warps.sieges = {SiegeRun{st->ents.id_of(u), row("TestSiege"), 100}};
    const auto aim = [&] {
      st->ents.target[u] = st->ents.id_of(foe);
      st->ents.target_locked[u] = true;
    };
    aim();
    st->tick = 109;
    st->siege_pass();
    EXPECT_TRUE(st->ents.target[u].has_value());
    st->tick = 110;  // made + 500 ms
    st->siege_pass();
    EXPECT_FALSE(st->ents.target[u].has_value());
    EXPECT_FALSE(st->ents.target_locked[u]);
    EXPECT_EQ(st->ents.stun_ms[u], c.stun_at_reset);
    aim();
    // The stun and attack_seq are set by hand so the later checks see only what the pass at 180
    // clears.
    st->ents.stun_ms[u] = 0;
    st->ents.attack_seq[u] = 2;
    st->tick = 179;
    st->siege_pass();
    EXPECT_TRUE(st->ents.target[u].has_value());
    EXPECT_EQ(st->ents.card[u], row("TestSiegeUnit"));
    ASSERT_EQ(st->warps.sieges.size(), 1u);
    st->tick = 180;  // made + 4000 ms
    st->siege_pass();
    EXPECT_TRUE(st->warps.sieges.empty());
    EXPECT_EQ(st->ents.card[u], row("TestSiege"));
    EXPECT_EQ(st->ents.attack_seq[u], 0);
    EXPECT_FALSE(st->ents.target[u].has_value());
  }
}

// The run is made at tick 300, so the pass at 300 leaves it alone and the switch acts at 301. Its
// destination mirrors x across the arena (width - 100000) and keeps y. The switch also drops the
// unit's target, its attack windup and its route.
TEST(HeroRunsStatus, ALaneSwitchActsOnTheTickAfterItIsMade) {
  auto st = battle();
  const std::uint32_t u = put(*st, "TestLane", Team::Blue, Vec2{100000, 200000});
  const std::uint32_t foe = put(*st, "Knight", Team::Red);
  st->ents.target[u] = st->ents.id_of(foe);
  st->ents.attack_phase[u] = AttackPhase::Windup;
  st->ents.attack_ms[u] = 100;
  st->ents.route[u] = {Vec2{1, 2}};
  st->ents.route_goal[u] = Vec2{1, 2};
  st->warps.lanes = {LaneRun{st->ents.id_of(u), 300}};
  st->tick = 300;
  st->lane_pass();
  EXPECT_EQ(st->warps.lanes.size(), 1u);
  EXPECT_FALSE(st->ents.tunnel_dest[u].has_value());
  st->tick = 301;
  st->lane_pass();
  EXPECT_TRUE(st->warps.lanes.empty());
  EXPECT_EQ(st->ents.tunnel_dest[u], (Vec2{st->arena.width - 100000, 200000}));
  EXPECT_FALSE(st->ents.target[u].has_value());
  EXPECT_EQ(st->ents.attack_phase[u], AttackPhase::Idle);
  EXPECT_EQ(st->ents.attack_ms[u], 0);
  EXPECT_TRUE(st->ents.route[u].empty());
  EXPECT_FALSE(st->ents.route_goal[u].has_value());
}

// Fixture timing at 50 ms ticks from tick 100: buff_delay_ms 200 gives the hero its Plain buff by
// tick 104. power_ms 600 clears attack_seq at tick 112. decoy_life_ms 1000 makes tick 120 deal the
// decoy one own hit that does not ignore hide. The run ends on the next pass.
TEST(HeroRunsStatus, ADecoyWarpBuffsItsHeroAndDecoysThenEndsTheDecoys) {
  auto st = battle();
  st->tick = 100;
  const std::uint32_t hero = put(*st, "TestDecoyWarp");
  const std::uint32_t decoy = put(*st, "TestDecoy");
  const std::uint32_t late = put(*st, "TestDecoy");
  const std::uint32_t foe_decoy = put(*st, "TestDecoy", Team::Red);
  // A decoy whose spawn_tick is 99, before the run's tick 100, gets no Hide at tick 101. Neither
  // does the decoy on the other team.
  st->ents.spawn_tick[late] = 99;
  st->warps.magic = {MagicRun{st->ents.id_of(hero), Team::Blue, row("TestDecoyWarp"), 100}};
  // This scans all of a unit's buff slots for the run buff's id, which is its row + 1.
  const auto holds = [&](std::uint32_t s, RunBuff b) {
    for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k) {
      if (st->ents.buff(s, k).id == fixture().buff(b) + 1) return true;
    }
    return false;
  };
  st->ents.attack_seq[hero] = 1;
  for (std::uint32_t t = 100; t <= 121; ++t) {
    st->tick = t;
    st->magic_pass();
    if (t == 101) {
      EXPECT_TRUE(holds(decoy, RunBuff::Hide));
      EXPECT_FALSE(holds(late, RunBuff::Hide));
      EXPECT_FALSE(holds(foe_decoy, RunBuff::Hide));
      EXPECT_FALSE(holds(hero, RunBuff::Plain));
    }
    if (t == 104) {
      EXPECT_TRUE(holds(hero, RunBuff::Plain));
    }
    if (t == 111) {
      EXPECT_EQ(st->ents.attack_seq[hero], 1);
    }
    if (t == 112) {
      EXPECT_EQ(st->ents.attack_seq[hero], 0);
    }
    if (t == 119) {
      EXPECT_TRUE(st->dmg.hits.empty());
    }
    if (t == 120) {
      ASSERT_EQ(st->dmg.hits.size(), 1u);
      EXPECT_EQ(st->dmg.hits[0].target, st->ents.id_of(decoy));
      EXPECT_FALSE(st->dmg.hits[0].ignores_hide);
      EXPECT_TRUE(st->dmg.hits[0].own);
      EXPECT_EQ(st->warps.magic.size(), 1u);
    }
  }
  EXPECT_TRUE(st->warps.magic.empty());
}

// warp_delay_ms 500 makes the run last through tick 110 and end at 111. The fixture's WarpBack
// sets nothing else, and the unit ends up neither moved nor struck.
TEST(HeroRunsStatus, AWarpBackRunOnlyWaitsOutItsDelay) {
  auto st = battle();
  const std::uint32_t u = put(*st, "TestWarpBack");
  st->warps.magic = {MagicRun{st->ents.id_of(u), Team::Blue, row("TestWarpBack"), 100}};
  const Vec2 at = st->ents.pos[u];
  st->tick = 110;
  st->magic_pass();
  EXPECT_EQ(st->warps.magic.size(), 1u);
  st->tick = 111;
  st->magic_pass();
  EXPECT_TRUE(st->warps.magic.empty());
  EXPECT_EQ(st->ents.pos[u], at);
  EXPECT_TRUE(st->dmg.hits.empty());
}

// In every case the run's point is updated to where the unit stands now. A lost ramp drops its
// count to 0 and clears both ramp buffs but not the extra buff. In the cases that spend grace, one
// 50 ms tick is spent: 120 becomes 70, and 50 becomes 0, which loses the ramp. A stun, or a buff
// with hit speed -100, loses the ramp without spending grace. A speed-only -100 keeps it.
TEST(HeroRunsStatus, ARampIsLostToStunsStoppedAttacksAndSpentGrace) {
  struct Case {
    const char* what;
    RampGraceMove arm;
    bool moved;
    std::int32_t walk;
    std::int32_t stun;
    RunBuff extra;
    std::int32_t grace;
    std::int32_t grace_after;
    bool lost;
  };
  const Case cases[] = {
      {"standing keeps its grace", RampGraceMove::PointChanged, false, 0, 0, RunBuff::Plain, 50, 50, false},
      {"a move spends grace", RampGraceMove::PointChanged, true, 0, 0, RunBuff::Plain, 120, 70, false},
      {"spent grace loses", RampGraceMove::PointChanged, true, 0, 0, RunBuff::Plain, 50, 0, true},
      {"a stun loses", RampGraceMove::PointChanged, false, 0, 100, RunBuff::Plain, 200, 200, true},
      {"a stopped attack loses", RampGraceMove::PointChanged, false, 0, 0, RunBuff::Stop, 200, 200, true},
      {"a speed stop keeps", RampGraceMove::PointChanged, false, 0, 0, RunBuff::SpeedStop, 200, 200, false},
      {"own walk counts the step", RampGraceMove::Client15535OwnWalk, false, 3, 0, RunBuff::Plain, 120, 70, false},
      {"own walk ignores a push", RampGraceMove::Client15535OwnWalk, true, 0, 0, RunBuff::Plain, 120, 120, false},
      // A slot the move pass did not list (a unit made at reset, loaded, or cloned after the move)
      // took no step.
      {"own walk past the list", RampGraceMove::Client15535OwnWalk, true, -1, 0, RunBuff::Plain, 120, 120, false},
      {"own walk spends grace to its loss", RampGraceMove::Client15535OwnWalk, false, 250, 0, RunBuff::Plain, 50, 0, true},
  };
  for (const Case& c : cases) {
    auto st = battle();
    st->calib.ramp_grace_move = c.arm;
    const std::uint32_t u = put(*st, "TestRampHero");
    // Slots 0 and 1 hold the two ramp levels' buffs, and slot 2 holds the case's extra buff, all
    // for 1000 ms.
    st->ents.buff(u, 0) = slot_of(RunBuff::Ramp1, 1000);
    st->ents.buff(u, 1) = slot_of(RunBuff::Ramp2, 1000);
    st->ents.buff(u, 2) = slot_of(c.extra, 1000);
    st->ents.stun_ms[u] = c.stun;
    // A walk of -1 leaves the list short of the unit's slot.
    st->scratch.walk_step.assign(c.walk < 0 ? u : st->ents.slot_count(), 0);
    if (c.walk >= 0) st->scratch.walk_step[u] = c.walk;
    const Vec2 before = st->ents.pos[u];
    // The run's point is placed 100 subtiles behind the unit when the case has moved, so the
    // PointChanged arm sees a change. Client15535OwnWalk ignores it and reads walk_step instead.
    const Vec2 was = c.moved ? Vec2{before.x - 100, before.y} : before;
    st->warps.ramps = {RampRun{st->ents.id_of(u), 2, c.grace, was}};
    // The Move phase's grace step, then the next Status phase's.
    st->ramp_grace_walk();
    st->ramp_pass();
    ASSERT_EQ(st->warps.ramps.size(), 1u) << c.what;
    const RampRun& run = st->warps.ramps[0];
    EXPECT_EQ(run.grace_ms, c.grace_after) << c.what;
    EXPECT_EQ(run.count, c.lost ? 0 : 2) << c.what;
    EXPECT_EQ(run.at, before) << c.what;
    EXPECT_EQ(st->ents.buff(u, 0).id == 0, c.lost) << c.what;
    EXPECT_EQ(st->ents.buff(u, 1).id == 0, c.lost) << c.what;
    EXPECT_NE(st->ents.buff(u, 2).id, 0) << c.what;
  }
}

// With unit 18, v = 180 and the reach is 820, which takes ceil(820 / 180) = 5 steps: ticks 106 to
// 110, with the last step clipped to 820. With unit 20, v = 200 and the reach of 800 is exactly 4
// steps. Blue rolls toward +y and Red toward -y. Healing half of the missing 200 hp leaves 100
// missing. Landing sets deploy_ms to 700, removes the stun and the Hide buff, and keeps the Plain
// buff.
TEST(HeroRunsStatus, ARerollLiftsHealsRollsAndLands) {
  // The second speed unit makes the roll's reach a whole number of steps.
  for (const auto& [team, unit] : {std::pair{Team::Blue, 18}, std::pair{Team::Red, 18}, std::pair{Team::Blue, 20}}) {
    auto st = battle();
    st->calib.projectile_speed_to_subtiles_per_tick = unit;
    const std::int32_t s = team == Team::Blue ? 1 : -1;
    const std::uint32_t u = put(*st, "TestReroll", team, Vec2{100000, 200000});
    st->ents.hp[u] = st->ents.max_hp[u] - 200;
    st->ents.buff(u, 0) = slot_of(RunBuff::Hide, 5000);
    st->ents.buff(u, 1) = slot_of(RunBuff::Plain, 5000);
    st->warps.rerolls = {RerollRun{st->ents.id_of(u), row("TestReroll"), 11, 100}};
    // a = 200 ms = 4 ticks: 4 lift steps of 400 / 4 x 18 subtiles, from the tick after made.
    st->tick = 100;
    st->reroll_pass();
    EXPECT_EQ(st->ents.pos[u].y, 200000);
    EXPECT_EQ(st->ents.stun_ms[u], 50);
    for (std::uint32_t t = 101; t <= 103; ++t) {
      st->tick = t;
      st->reroll_pass();
    }
    // Three lift steps of 400 / 4 x 18 = 1800 subtiles each, taken on ticks 101 to 103, in the
    // team's direction.
    EXPECT_EQ(st->ents.pos[u].y, 200000 + s * 3 * 1800);
    st->tick = 104;
    st->reroll_pass();
    const Vec2 start{100000, 200000 + s * 3 * 1800};
    ASSERT_EQ(st->warps.rerolls.size(), 1u);
    EXPECT_EQ(st->warps.rerolls[0].start, start);
    EXPECT_EQ(st->ents.hp[u], st->ents.max_hp[u] - 100);
    // v = 10 x the speed unit, L = 1000 - v; d = (e - 5) x v.
    const std::int32_t v = 10 * st->calib.projectile_speed_to_subtiles_per_tick;
    const std::int32_t reach = std::max(1000 - v, 0);
    std::uint32_t t = 105;
    for (; st->warps.rerolls.size() == 1; ++t) {
      st->tick = t;
      // d is 0 on tick 105, so the roll starts from the recorded start point, and from then on it
      // grows by v each tick.
      const std::int32_t d = static_cast<std::int32_t>(t - 105) * v;
      st->reroll_pass();
      EXPECT_EQ(st->ents.pos[u].y, start.y + s * std::min(reach, d)) << t;
      ASSERT_LT(t, 400u);
    }
    // The loop's last tick is the one whose pass ended the run, so t - 1 is the landing tick.
    EXPECT_EQ(t - 1, 105 + static_cast<std::uint32_t>((reach + v - 1) / v)) << "lands once d reaches the reach";
    EXPECT_EQ(st->ents.deploy_ms[u], 700);
    EXPECT_EQ(st->ents.stun_ms[u], 0);
    EXPECT_EQ(st->ents.buff(u, 0).id, 0);
    EXPECT_NE(st->ents.buff(u, 1).id, 0);
  }
  // Each lift step is the offset's whole share per tick, in millitiles: 400 / 3 = 133 at 60 ms.
  auto st = battle();
  // At 60 ms ticks each lift step is 133 millitiles, or 2394 subtiles. Ticks 101 and 102 take two
  // of them.
  st->calib.tick_ms = 60;
  const std::uint32_t u = put(*st, "TestReroll", Team::Blue, Vec2{100000, 200000});
  st->warps.rerolls = {RerollRun{st->ents.id_of(u), row("TestReroll"), 11, 100}};
  for (std::uint32_t t = 100; t <= 102; ++t) {
    st->tick = t;
    st->reroll_pass();
  }
  EXPECT_EQ(st->ents.pos[u].y, 200000 + 2 * 133 * 18);
}

// From beside the edge it rolls toward, the hero lifts and rolls up to that edge and no further.
TEST(HeroRunsStatus, ARerollBesideTheFarEdgeStaysOnTheBoard) {
  // A Blue hero starts 2000 below height h and a Red one 2000 above 0, so the roll is longer than
  // the room left. Every tick must keep y within 0 to h, and the run must end exactly on the edge
  // it faces.
  for (const Team team : {Team::Blue, Team::Red}) {
    auto st = battle();
    const std::int32_t h = st->arena.height;
    const std::int32_t edge = team == Team::Blue ? h : 0;
    const std::uint32_t u = put(*st, "TestReroll", team, Vec2{100000, team == Team::Blue ? h - 2000 : 2000});
    st->warps.rerolls = {RerollRun{st->ents.id_of(u), row("TestReroll"), 11, 100}};
    for (std::uint32_t t = 100; !st->warps.rerolls.empty(); ++t) {
      st->tick = t;
      st->reroll_pass();
      EXPECT_GE(st->ents.pos[u].y, 0) << t;
      EXPECT_LE(st->ents.pos[u].y, h) << t;
      ASSERT_LT(t, 400u);
    }
    EXPECT_EQ(st->ents.pos[u], (Vec2{100000, edge}));
  }
}

// With hop_ms 100 there are three hops of 2 ticks. A mount hold of 200 ms is 4 ticks, which starts
// after the tick on which the mount is found. The no-collide times are 500 and 1500 ms, so the run
// lasts through tick 110 or 130. Only TestMount carries the deploy projectile, so only the first
// case blows.
TEST(HeroRunsStatus, ADismountHoldsItsMountBlowsAndLastsItsLongestTimer) {
  struct Case {
    const char* hero;
    const char* mount;
    bool blows;
    std::uint32_t last;  // the last tick the run stays
  };
  // Hold 200 ms: 4 + 2 ticks; blow at 6; hops 3 x 2 = 6; no-collide 10 or 30 ticks.
  for (const Case c : {Case{"TestDismount", "TestMount", true, 110}, Case{"TestDismountStill", "TestStillMount", false, 130}}) {
    auto st = battle();
    const std::uint32_t hero = put(*st, c.hero);
    const std::uint32_t far = put(*st, c.mount, Team::Blue, Vec2{160000, 260000});
    const std::uint32_t a = put(*st, c.mount, Team::Blue, Vec2{160000, 210000});
    // a and b are both 10000 subtiles from the run's point, so the test expects the lower slot to
    // be taken.
    const std::uint32_t b = put(*st, c.mount, Team::Blue, Vec2{160000, 190000});  // as near: the lower slot wins
    const std::uint32_t near = std::min(a, b);
    put(*st, c.mount, Team::Red, Vec2{160000, 200000});
    const Vec2 at{160000, 200000};
    for (const std::uint32_t m : {far, a, b}) st->ents.spawn_tick[m] = 100;
    st->warps.dismounts = {DismountRun{st->ents.id_of(hero), Team::Blue, row(c.hero), 100, at}};
    const std::size_t spells = st->spells.size();
    for (std::uint32_t t = 100; t <= c.last + 1; ++t) {
      st->tick = t;
      // The stun is cleared before each pass, so the check sees only what that tick's pass set: 50
      // ms on elapsed ticks 2 to 6 and nothing otherwise.
      st->ents.stun_ms[near] = 0;
      st->dismount_pass();
      if (t == 100) {
        EXPECT_FALSE(st->warps.dismounts[0].mount.has_value());
      }
      if (t == 101) {
        EXPECT_EQ(st->warps.dismounts[0].mount, st->ents.id_of(near)) << c.hero;
      }
      const std::uint32_t e = t - 100;
      EXPECT_EQ(st->ents.stun_ms[near], e > 1 && e <= 6 ? 50 : 0) << t;
      EXPECT_EQ(st->warps.dismounts.size(), t <= c.last ? 1u : 0u) << c.hero << " " << t;
      EXPECT_EQ(st->spells.size(), spells + (c.blows && e >= 6 ? 1 : 0)) << c.hero << " " << t;
    }
    EXPECT_EQ(st->ents.stun_ms[far], 0);
    ASSERT_EQ(st->spells.size(), spells + (c.blows ? 1 : 0)) << c.hero;
    if (!c.blows) continue;
    const Spell& blow = st->spells.back();
    EXPECT_EQ(blow.card, row("TestMount"));
    EXPECT_EQ(blow.level, 11);
    // The blow's damage is the mount projectile's 200 scaled by the level-11 multiplier, as a
    // percentage.
    EXPECT_EQ(blow.damage, 200 * *st->cards->level_multiplier(row("TestMount"), 11) / 100);
    const auto* flight = std::get_if<FlightMotion>(&blow.motion);
    ASSERT_NE(flight, nullptr);
    EXPECT_EQ(flight->pos, st->ents.pos[near]);
    EXPECT_EQ(flight->delay_ms, 50);
  }
}

// Tomb made at tick 90: before the press the monster is stunned for one tick each pass. If the
// tomb dies, the next pass records tomb_gone as 100. After the press at 110, the monster steps
// once on tick 111, by 1908 per axis (negative for Blue, positive for Red). The exception is the
// Client15535TombStanding arm with the tomb gone, where it does not move. The run stays in both
// cases.
TEST(HeroRunsStatus, ATombHoldsItsMonsterUntilPressedThenStepsItOut) {
  struct Case {
    TombMonsterStepScope arm;
    Team team;
    bool tomb_alive;
    std::int32_t step;  // per axis
  };
  const Case cases[] = {
      {TombMonsterStepScope::EveryPress, Team::Blue, true, -1908},
      {TombMonsterStepScope::EveryPress, Team::Red, false, 1908},
      {TombMonsterStepScope::Client15535TombStanding, Team::Blue, true, -1908},
      {TombMonsterStepScope::Client15535TombStanding, Team::Blue, false, 0},
  };
  for (const Case& c : cases) {
    auto st = battle();
    st->calib.tomb_monster_step_scope = c.arm;
    const std::uint32_t tomb = put(*st, "Knight", c.team);
    const std::uint32_t monster = put(*st, "Knight", c.team);
    TombRun run{c.team, row("TestTomb"), st->ents.id_of(tomb), st->ents.id_of(monster), 90};
    st->warps.tombs = {run};
    st->tick = 100;
    st->tomb_status();
    EXPECT_EQ(st->ents.stun_ms[monster], 50);
    EXPECT_FALSE(st->warps.tombs[0].tomb_gone.has_value());
    if (!c.tomb_alive) {
      st->ents.alive[tomb] = false;
      st->tick = 101;
      st->tomb_status();
      EXPECT_EQ(st->warps.tombs[0].tomb_gone, 100u);
    }
    st->warps.tombs[0].pressed = 110;
    const Vec2 at = st->ents.pos[monster];
    st->ents.stun_ms[monster] = 0;
    for (std::uint32_t t = 110; t <= 112; ++t) {
      st->tick = t;
      st->tomb_status();
      // It steps out on the tick after the press, once.
      const std::int32_t moved = t >= 111 ? c.step : 0;
      EXPECT_EQ(st->ents.pos[monster], (Vec2{at.x + moved, at.y + moved})) << t;
    }
    EXPECT_EQ(st->ents.stun_ms[monster], 0);
    EXPECT_EQ(st->warps.tombs.size(), 1u);
  }
}

}  // namespace hero_runs_status_test
}  // namespace kobrant
