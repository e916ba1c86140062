// The Target phase as a whole: hiding buildings, the post-kill wait, keeping and cancelling a
// swing, and the sequential strike pass.
#include <gtest/gtest.h>

#include "combat_support.hpp"
#include "target/targeting.hpp"

namespace kobrant {
namespace target_phase_test {

using combat_test::board;
using combat_test::card;
using combat_test::CalibEdit;

struct HideRun {
  combat_test::Board b;
  EntityId tesla;
  std::vector<std::uint32_t> list;
  HideRun(const CalibEdit& calib, bool enemy, HideState start, std::int32_t ms)
      : b(board([](CardDb& db) { card(db, "Tesla").hide = HideDef{500, 800}; }, calib)) {
    b.clear_towers();
    tesla = b.put(Team::Blue, "Tesla", {150000, 300000});
    if (enemy) b.put(Team::Red, "Knight", {150000, 350000});
    b.st->ents.hide[tesla.index] = start;
    b.st->ents.hide_ms[tesla.index] = ms;
  }
  std::pair<HideState, std::int32_t> step() {
    b.st->hide_pass(list);
    return {b.st->ents.hide[tesla.index], b.st->ents.hide_ms[tesla.index]};
  }
};

TEST(TargetHide, RisingPhaseLastsItsUpTime) {
  HideRun r([](Calib& c) { c.hide_rise_law = HideRiseLaw::EngineRisingPhase; }, true, HideState::Hidden, 0);
  EXPECT_EQ(r.step(), std::pair(HideState::Rising, 800));
  for (std::int32_t left = 750; left >= 50; left -= 50) EXPECT_EQ(r.step(), std::pair(HideState::Rising, left));
  // Up after the rise, with the card's idle time as its countdown.
  EXPECT_EQ(r.step(), std::pair(HideState::Up, 500));
}

TEST(TargetHide, SurfacingLawRisesForOneTick) {
  HideRun r({}, true, HideState::Hidden, 0);
  EXPECT_EQ(r.step(), std::pair(HideState::Rising, 0));
  // The post-kill wait's six ticks of 50 ms are the idle delay.
  EXPECT_EQ(r.step(), std::pair(HideState::Up, 300));
  HideRun quiet({}, false, HideState::Hidden, 0);
  EXPECT_EQ(quiet.step(), std::pair(HideState::Hidden, 0));
}

TEST(TargetHide, IdleCountdownByMeaning) {
  struct Case {
    HideDelayMeaning meaning;
    bool enemy;
    std::vector<std::pair<HideState, std::int32_t>> steps;
  };
  const Case cases[] = {
      {HideDelayMeaning::TimeSinceLastShot, false, {{HideState::Up, 0}, {HideState::Hidden, 0}}},
      {HideDelayMeaning::IdleTimeWithoutTarget, false, {{HideState::Hidden, 0}}},
      // An enemy in wake range keeps it up, asking again every tick.
      {HideDelayMeaning::IdleTimeWithoutTarget, true, {{HideState::Up, 0}, {HideState::Up, 0}}},
  };
  for (const Case& c : cases) {
    HideRun r([&](Calib& cal) { cal.hide_delay_meaning = c.meaning; }, c.enemy, HideState::Up, 50);
    for (const auto& want : c.steps) EXPECT_EQ(r.step(), want) << static_cast<int>(c.meaning);
  }
}

TEST(TargetHide, DeployingBuildingsAreNotStepped) {
  HideRun r({}, true, HideState::Hidden, 0);
  r.b.st->ents.deploy_ms[r.tesla.index] = 100;
  EXPECT_EQ(r.step(), std::pair(HideState::Hidden, 0));
}

TEST(TargetHide, AnEnemyWakesTheBuildingBySightOrByRangeAsTheTriggerSays) {
  // The enemy stands 50000 away: beyond the building's range and radii, within its sight.
  for (const HideRiseTrigger trigger : {HideRiseTrigger::EnemyInSightRange, HideRiseTrigger::EnemyInAttackRange}) {
    auto b = board(
        [](CardDb& db) {
          CardDef& tesla = card(db, "Tesla");
          tesla.hide = HideDef{500, 800};
          tesla.range = 20000;
          tesla.sight_range = 99000;
        },
        [&](Calib& c) { c.hide_rise_trigger = trigger; });
    b.clear_towers();
    const EntityId tesla = b.put(Team::Blue, "Tesla", {150000, 300000});
    b.put(Team::Red, "Knight", {150000, 350000});
    b.st->ents.hide[tesla.index] = HideState::Hidden;
    std::vector<std::uint32_t> list;
    b.st->hide_pass(list);
    EXPECT_EQ(b.st->ents.hide[tesla.index],
              trigger == HideRiseTrigger::EnemyInSightRange ? HideState::Rising : HideState::Hidden);
  }
}

// Units that decide nothing this phase: no hit speed, still deploying, or a building in hiding,
// whose swing is let go as well.
TEST(TargetPhase, UnitsThatDecideNothing) {
  struct Case {
    const char* name;
    const char* unit;
    std::int32_t hit_speed_ms;  // 0 leaves the card's own
    std::int32_t deploy_ms;
    HideState hide;
    bool swing_let_go;
  };
  for (const Case& c : {Case{"no hit speed", "Knight", -1, 0, HideState::Up, false},
                        Case{"deploying", "Knight", 0, 20, HideState::Up, false},
                        Case{"hidden building", "Cannon", 0, 0, HideState::Hidden, true}}) {
    auto b = board([&](CardDb& db) {
      if (c.hit_speed_ms < 0) card(db, c.unit).hit_speed_ms = 0;
    });
    b.clear_towers();
    auto& st = *b.st;
    const EntityId a = b.put(Team::Blue, c.unit, {150000, 250000});
    const EntityId foe = b.put(Team::Red, "Knight", {150000, 265000});
    st.ents.deploy_ms[a.index] = c.deploy_ms;
    st.ents.hide[a.index] = c.hide;
    st.ents.target[a.index] = c.swing_let_go ? std::optional<EntityId>(foe) : std::nullopt;
    // A cooldown outlives a lost target; only the hiding lets it go.
    st.ents.attack_phase[a.index] = c.swing_let_go ? AttackPhase::Cooldown : AttackPhase::Idle;
    st.ents.attack_ms[a.index] = c.swing_let_go ? 300 : 0;
    st.phase_target();
    if (c.swing_let_go) {
      EXPECT_EQ(st.ents.attack_phase[a.index], AttackPhase::Idle) << c.name;
      EXPECT_EQ(st.ents.attack_ms[a.index], 0) << c.name;
    } else {
      EXPECT_FALSE(st.ents.target[a.index]) << c.name;
    }
  }
}

TEST(TargetPhase, PostKillWaitOfSixTicks) {
  auto b = board([](CardDb& db) { card(db, "Knight").hitpoints = 100000; });
  b.clear_towers();
  const EntityId a = b.put(Team::Blue, "Knight", {150000, 300000});
  const EntityId first = b.put(Team::Red, "Knight", {150000, 315000});
  const EntityId second = b.put(Team::Red, "Knight", {150000, 325000});
  b.st->ents.hp[first.index] = 1;
  auto& st = *b.st;
  while (st.ents.is_live(first) && st.tick < 40) st.tick_once();
  ASSERT_FALSE(st.ents.is_live(first));
  struct Want {
    std::int16_t wait;
    bool target;
  };
  // The loss sets 5; four phases with no target (the swing reset on the fourth), the fifth
  // applies the decision.
  for (const Want w : {Want{5, false}, Want{4, false}, Want{3, false}, Want{2, false}, Want{1, false}, Want{0, true}}) {
    st.phase_target();
    EXPECT_EQ(st.ents.retarget_wait[a.index], w.wait);
    EXPECT_EQ(st.ents.target[a.index].has_value(), w.target) << w.wait;
    if (w.wait == 1) {
      EXPECT_EQ(st.ents.attack_phase[a.index], AttackPhase::Idle);
    }
  }
  EXPECT_EQ(st.ents.target[a.index], second);
}

TEST(TargetPhase, ShortWaitsApplyAtOnce) {
  for (const std::int32_t ticks : {0, 1}) {
    auto b = board([](CardDb& db) { card(db, "Knight").hitpoints = 100000; },
                   [&](Calib& c) { c.post_kill_wait_ticks = ticks; });
    b.clear_towers();
    const EntityId a = b.put(Team::Blue, "Knight", {150000, 300000});
    const EntityId first = b.put(Team::Red, "Knight", {150000, 315000});
    const EntityId second = b.put(Team::Red, "Knight", {150000, 325000});
    b.st->ents.hp[first.index] = 1;
    while (b.st->ents.is_live(first) && b.st->tick < 40) b.st->tick_once();
    b.st->phase_target();
    EXPECT_EQ(b.st->ents.retarget_wait[a.index], 0);
    EXPECT_EQ(b.st->ents.target[a.index], second) << ticks;
  }
}

TEST(TargetPhase, KeepsWithinKeepReachAndDropsBeyond) {
  auto b = board();
  b.clear_towers();
  auto& st = *b.st;
  const EntityId a = b.put(Team::Blue, "Knight", {150000, 300000});
  const EntityId t = b.put(Team::Red, "Knight", {150000, 320000});
  st.phase_target();
  ASSERT_EQ(st.ents.target[a.index], t);
  // Range 1200 + 25 millitiles and both radii keep it; a step more and a closer enemy wins.
  const std::int32_t keep = 1200 * 18 + 450 + 18000;
  st.ents.pos[t.index].y = 300000 + keep;
  const EntityId closer = b.put(Team::Red, "Knight", {150000, 300000 - 30000});
  st.phase_target();
  EXPECT_EQ(st.ents.target[a.index], t);
  st.ents.pos[t.index].y += 1;
  st.phase_target();
  EXPECT_EQ(st.ents.target[a.index], closer);
}

// A foe that left the holder's sight but not its chase limit stays its target while a rescan sees
// no other; past the limit, or with another foe in sight, the rescan decides.
TEST(TargetPhase, AFoeOutOfSightIsHeldWithinTheChaseLimit) {
  struct Case {
    const char* what;
    std::int32_t d;  // the foe stands (d, d) from the holder
    bool other;      // a second foe in sight
    bool held;
  };
  const Case cases[] = {
      {"out of sight, within the limit", 90000, false, true},
      {"past the limit", 120000, false, false},
      {"another foe in sight", 90000, true, false},
  };
  for (const Case& c : cases) {
    auto b = board();
    b.clear_towers();
    auto& st = *b.st;
    const EntityId a = b.put(Team::Blue, "Knight", {100000, 250000});
    const EntityId t = b.put(Team::Red, "Knight", {100000 + c.d, 250000 + c.d});
    std::optional<EntityId> other;
    if (c.other) other = b.put(Team::Red, "Knight", {100000, 250000 - 60000});
    st.ents.target[a.index] = t;
    st.phase_target();
    EXPECT_EQ(st.ents.target[a.index], c.held ? std::optional<EntityId>(t) : other) << c.what;
  }
}

TEST(TargetPhase, ATargetInsideTheMinimumRangeCancelsTheSwing) {
  auto b = board([](CardDb& db) { card(db, "Knight").minimum_range = 2000 * 18; });
  b.clear_towers();
  auto& st = *b.st;
  const EntityId a = b.put(Team::Blue, "Knight", {150000, 300000});
  const EntityId t = b.put(Team::Red, "Knight", {150000, 300000 + 18000 + 36000});
  st.phase_target();
  ASSERT_EQ(st.ents.target[a.index], t);
  st.ents.attack_phase[a.index] = AttackPhase::Windup;
  st.ents.attack_ms[a.index] = 300;
  st.ents.pos[t.index].y -= 18;
  st.phase_target();
  EXPECT_FALSE(st.ents.target[a.index]);
  EXPECT_EQ(st.ents.attack_phase[a.index], AttackPhase::Idle);
  EXPECT_EQ(st.ents.attack_ms[a.index], 0);
  // Well within the keep reach, the minimum range still drops it.
  st.ents.pos[t.index].y = 300000 + 20000;
  st.ents.target[a.index] = t;
  st.ents.attack_phase[a.index] = AttackPhase::Windup;
  st.ents.attack_ms[a.index] = 300;
  st.phase_target();
  EXPECT_FALSE(st.ents.target[a.index]);
  EXPECT_EQ(st.ents.attack_phase[a.index], AttackPhase::Idle);
}

TEST(TargetPhase, WithoutATargetBeforeOrAfterOnlyAWindupIsLetGo) {
  struct Case {
    AttackPhase phase;
    AttackPhase after;
    std::int32_t ms_after;
    bool locked_after;
  };
  const Case cases[] = {{AttackPhase::Windup, AttackPhase::Idle, 0, false},
                        {AttackPhase::Cooldown, AttackPhase::Cooldown, 300, true}};
  for (const Case& c : cases) {
    auto b = board();
    b.clear_towers();
    auto& st = *b.st;
    // Alone on the board: it finds nothing to take.
    const EntityId a = b.put(Team::Blue, "Knight", {150000, 300000});
    st.ents.attack_phase[a.index] = c.phase;
    st.ents.attack_ms[a.index] = 300;
    st.ents.target_locked[a.index] = true;
    st.ents.fired_at[a.index] = a;
    st.ents.chase_inside[a.index] = a;
    st.ents.launched_beyond[a.index] = true;
    st.phase_target();
    EXPECT_FALSE(st.ents.target[a.index]);
    EXPECT_EQ(st.ents.attack_phase[a.index], c.after);
    EXPECT_EQ(st.ents.attack_ms[a.index], c.ms_after);
    EXPECT_EQ(st.ents.target_locked[a.index], c.locked_after);
    EXPECT_FALSE(st.ents.fired_at[a.index]);
    EXPECT_FALSE(st.ents.chase_inside[a.index]);
    EXPECT_FALSE(st.ents.launched_beyond[a.index]);
  }
}

TEST(TargetSequential, EarlierStrikesLandWithinThePass) {
  auto b = board({}, [](Calib& c) { c.tick_order = TickOrder::ClientSequentialStrike; });
  b.clear_towers();
  auto& st = *b.st;
  const EntityId a = b.put(Team::Blue, "Knight", {150000, 300000});
  const EntityId v = b.put(Team::Red, "Knight", {150000, 320000});
  st.ents.hp[v.index] = 100;
  const std::int32_t a_hp = st.ents.hp[a.index];
  for (int i = 0; i < 23; ++i) st.tick_once();
  // Tick 23: both swings complete; the earlier-created unit's strike lands first and at once.
  st.phase_upkeep();
  st.phase_status();
  st.phase_spawn();
  st.phase_target();
  EXPECT_TRUE(st.dmg.hits.empty());
  EXPECT_LT(st.ents.hp[v.index], 1);
  EXPECT_EQ(st.scratch.pass_struck, std::vector<EntityId>{v});
  // The struck unit still swings, on the hitpoints it read at the start of the pass.
  EXPECT_LT(st.ents.hp[a.index], a_hp);
}

TEST(TargetSequential, AWholeBoardPassVisitsOnlyAttackersAndListsTheStruck) {
  auto b = board([](CardDb& db) { card(db, "Musketeer").hit_speed_ms = 0; },
                 [](Calib& c) { c.tick_order = TickOrder::ClientSequentialStrike; });
  b.clear_towers();
  auto& st = *b.st;
  const EntityId idle = b.put(Team::Blue, "Musketeer", {150000, 300000});
  const EntityId v = b.put(Team::Red, "Knight", {150000, 320000});
  st.ents.hp[v.index] = 0;  // struck to exactly nothing, not yet reaped
  const EntityId w = b.put(Team::Red, "Knight", {170000, 320000});
  st.phase_target_attack_sequential(std::nullopt, 0);
  EXPECT_FALSE(st.ents.target[idle.index]);  // no attack: never visited
  EXPECT_EQ(st.scratch.pass_struck, std::vector<EntityId>{v});
  (void)w;
}

TEST(TargetSequential, AKamikazeGoneAtLaunchReadsAsGoneToLaterUnits) {
  // The kamikaze, made first, launches on its turn; the later unit, mid-swing on it, decides on
  // the start of the pass except for the launch, and lets it go.
  for (const KamikazeLaunchPass arm : {KamikazeLaunchPass::Client15535GoneAtLaunch, KamikazeLaunchPass::Buffered}) {
    auto b = board([](CardDb& db) { card(db, "Valkyrie").kamikaze = true; }, [&](Calib& c) {
      c.tick_order = TickOrder::ClientSequentialStrike;
      c.kamikaze_launch_pass = arm;
    });
    b.clear_towers();
    auto& st = *b.st;
    const EntityId k = b.put(Team::Blue, "Valkyrie", {150000, 300000});
    const EntityId u = b.put(Team::Red, "Knight", {150000, 318000});
    st.phase_target();
    ASSERT_EQ(st.ents.target[u.index], k);
    st.ents.attack_phase[k.index] = AttackPhase::Windup;
    st.ents.attack_ms[k.index] = b.db->card(st.ents.card[k.index]).hit_speed_ms - st.calib.tick_ms;
    st.ents.attack_phase[u.index] = AttackPhase::Windup;
    st.ents.attack_ms[u.index] = 0;
    st.phase_target_attack_sequential(std::nullopt, 0);
    EXPECT_EQ(st.ents.target[u.index] == k, arm == KamikazeLaunchPass::Buffered) << static_cast<int>(arm);
  }
}

TEST(TargetSequential, OnlyListedSlotsAreVisited) {
  auto b = board({}, [](Calib& c) { c.tick_order = TickOrder::ClientSequentialStrike; });
  b.clear_towers();
  auto& st = *b.st;
  const EntityId a = b.put(Team::Blue, "Knight", {150000, 300000});
  const EntityId v = b.put(Team::Red, "Knight", {150000, 320000});
  st.scratch.pass_struck = {a};
  const std::uint32_t only[] = {v.index};
  st.phase_target_attack_sequential(std::span<const std::uint32_t>(only), 0);
  EXPECT_EQ(st.ents.target[v.index], a);
  EXPECT_FALSE(st.ents.target[a.index]);
  EXPECT_EQ(st.scratch.pass_struck, std::vector<EntityId>{a});
}

}  // namespace target_phase_test
}  // namespace kobrant
