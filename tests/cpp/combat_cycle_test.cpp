// Attack cycles: progress credit and the windup law, hit-speed buffs, the first-hit timing of
// load times, extra bolts, kamikazes, facing and the target lock.
#include <gtest/gtest.h>

#include <string>

#include "combat_support.hpp"
#include "combat/path_step.hpp"

namespace kobrant {
namespace combat_cycle_test {

using combat_test::board;
using combat_test::card;

// Runs whole ticks until `ticks` have passed; returns the ticks on which b's hp fell.
std::vector<std::uint32_t> hits_on(BattleState& st, EntityId b, std::uint32_t ticks) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t i = 0; i < ticks; ++i) {
    const std::int32_t before = st.ents.is_live(b) ? st.ents.hp[b.index] : 0;
    const std::uint32_t t = st.tick;
    st.tick_once();
    if (!st.ents.is_live(b) || st.ents.hp[b.index] < before) out.push_back(t);
    if (!st.ents.is_live(b)) break;
  }
  return out;
}

TEST(CombatCycle, LoadTimeStartsTheFirstSwingPartWay) {
  // hit speed 1200, load 700: a fresh entry starts at 700 + 50 = 750 and hits nine ticks later,
  // then every 24 ticks.
  auto b = board([](CardDb& db) {
    card(db, "Knight").load_time_ms = 700;
    card(db, "Knight").hitpoints = 100000;
  });
  b.clear_towers();
  const EntityId a = b.put(Team::Blue, "Knight", {150000, 300000});
  const EntityId v = b.put(Team::Red, "Knight", {170000, 300000});
  b.st->tick_once();
  EXPECT_EQ(b.st->ents.attack_ms[a.index], 750);
  EXPECT_EQ(b.st->ents.attack_phase[a.index], AttackPhase::Windup);
  const auto hits = hits_on(*b.st, v, 60);
  ASSERT_GE(hits.size(), 3u);
  EXPECT_EQ(hits[0], 9u);
  EXPECT_EQ(hits[1], 33u);
  EXPECT_EQ(hits[2], 57u);
}

TEST(CombatCycle, ATowerWithoutLoadTimeFiresOnTheSixteenthTick) {
  auto b = board();
  // A Red knight inside the left Blue princess tower's reach; the tower's arrow leaves on the
  // 16th tick of its attack (progress 50 per tick up to 800).
  const EntityId k = b.put(Team::Red, "Knight", {63000, 200000});
  const std::uint32_t tower = b.st->towers[0][1]->index;
  b.st->tick_once();
  EXPECT_EQ(b.st->ents.target[tower], k);
  EXPECT_EQ(b.st->ents.attack_ms[tower], 50);
  std::uint32_t launched = 0;
  while (b.st->projectiles.empty() && b.st->tick < 40) {
    launched = b.st->tick;
    b.st->tick_once();
  }
  EXPECT_EQ(launched, 15u);
}

TEST(CombatCycle, ARetargetAfterAHitRestartsFromTheRunDownLoadTimer) {
  auto b = board([](CardDb& db) {
    card(db, "Knight").load_time_ms = 700;
    card(db, "Knight").hitpoints = 100000;
  });
  b.clear_towers();
  const EntityId a = b.put(Team::Blue, "Knight", {150000, 300000});
  b.put(Team::Red, "Knight", {170000, 300000});
  for (int i = 0; i < 10; ++i) b.st->tick_once();  // the hit of tick 9
  ASSERT_EQ(b.st->ents.attack_phase[a.index], AttackPhase::Cooldown);
  EXPECT_EQ(b.st->ents.attack_load_ms[a.index], 700);
  b.st->ents.attack_ms[a.index] = 0;  // the progress set back, as a retarget does
  b.st->ents.attack_phase[a.index] = AttackPhase::Idle;
  b.st->phase_attack_for(std::nullopt);
  EXPECT_EQ(b.st->ents.attack_ms[a.index], 100);
  int ticks = 0;
  while (b.st->ents.attack_phase[a.index] != AttackPhase::Cooldown && ticks < 40) {
    b.st->phase_attack_for(std::nullopt);
    ++ticks;
  }
  EXPECT_EQ(ticks, 22);
}

TEST(CombatCycle, HitSpeedBuffsScaleTheCredit) {
  struct Case {
    std::vector<std::int32_t> pcts;
    HitSpeedBuff arm;
    std::int32_t credit;
  };
  const Case cases[] = {
      {{}, HitSpeedBuff::ProgressScaled, 50},        {{135}, HitSpeedBuff::ProgressScaled, 67},
      {{135, -50}, HitSpeedBuff::ProgressScaled, 33}, {{135, -100}, HitSpeedBuff::ProgressScaled, 0},
      {{-120}, HitSpeedBuff::ProgressScaled, 0},     {{135, -50}, HitSpeedBuff::None, 50},
  };
  for (const Case& c : cases) {
    auto b = board(
        [&](CardDb& db) {
          for (const std::int32_t p : c.pcts) {
            BuffDef d;
            d.hit_speed_pct = p;
            db.buffs.push_back(d);
          }
        },
        [&](Calib& cal) { cal.hit_speed_buff = c.arm; });
    b.clear_towers();
    const EntityId a = b.put(Team::Blue, "Knight", {150000, 300000});
    b.put(Team::Red, "Knight", {170000, 300000});
    const std::size_t first = b.db->buffs.size() - c.pcts.size();
    for (std::size_t k = 0; k < c.pcts.size(); ++k)
      b.st->ents.buff(a.index, k).id = static_cast<std::uint16_t>(first + k + 1);
    b.st->phase_target();
    b.st->phase_attack();
    // A slowed-to-a-stop unit keeps its phase and progress (it may not attack).
    EXPECT_EQ(b.st->ents.attack_ms[a.index], c.credit) << c.credit;
  }
}

TEST(CombatCycle, ASwingUnderWayFinishesOnATargetThatSteppedOut) {
  struct Case {
    std::int32_t progress;
    bool hits;
  };
  // Hit speed 1200: a remainder of 50 (one tick) or less is no swing under way.
  for (const Case c : {Case{1190, true}, Case{1200 + 50, false}, Case{40, false}}) {
    auto b = board([](CardDb& db) { card(db, "Knight").hitpoints = 100000; });
    b.clear_towers();
    const EntityId a = b.put(Team::Blue, "Knight", {150000, 300000});
    const EntityId v = b.put(Team::Red, "Knight", {170000, 300000});
    b.st->phase_target();
    b.st->ents.pos[v.index] = Vec2{150000, 350000};  // out of range, inside the cancel reach
    b.st->ents.attack_ms[a.index] = c.progress;
    b.st->ents.attack_phase[a.index] = AttackPhase::Windup;
    b.st->phase_attack();
    EXPECT_EQ(b.st->ents.attack_phase[a.index], c.hits ? AttackPhase::Cooldown : AttackPhase::Idle) << c.progress;
    EXPECT_EQ(b.st->dmg.hits.size(), c.hits ? 1u : 0u) << c.progress;
  }
}

TEST(CombatCycle, WindupLoadTimeLaw) {
  // Load 700, hit speed 1200: Windup for 700 ms, the hit, Cooldown for 500 ms, then Windup again.
  auto b = board([](CardDb& db) { card(db, "Knight").load_time_ms = 700; },
                 [](Calib& c) {
                   c.attack_cycle = AttackCycle::WindupLoadTime;
                   c.variable_damage = VariableDamage::NotModelled;
                   c.load_first_hit = LoadFirstHit::None;
                   c.attack_pushback = AttackPushback::None;
                 });
  b.clear_towers();
  const EntityId a = b.put(Team::Blue, "Knight", {150000, 300000});
  b.put(Team::Red, "Knight", {170000, 300000});
  std::vector<std::uint32_t> hits;
  for (std::uint32_t t = 0; t < 40; ++t) {
    const std::size_t before = b.st->dmg.hits.size();
    b.st->phase_target();
    b.st->phase_attack();
    if (b.st->dmg.hits.size() > before) hits.push_back(t);
    b.st->dmg.hits.clear();
    EXPECT_EQ(b.st->ents.attack_load_ms[a.index], 0);
  }
  // Idle -> Windup at 50: the hit when 700 is reached (tick 13), then 10 ticks of cooldown and
  // 14 of windup.
  ASSERT_GE(hits.size(), 2u);
  EXPECT_EQ(hits[0], 13u);
  EXPECT_EQ(hits[1] - hits[0], 24u);
}

TEST(CombatCycle, ExtraBoltsFillWithTheTarget) {
  struct Case {
    std::int32_t targets;
    bool all_hit;
    int others;
    std::size_t hits;
  };
  const Case cases[] = {{1, true, 0, 1}, {3, true, 0, 3}, {3, false, 0, 1}, {3, false, 3, 3}, {3, true, 1, 3}};
  for (const Case& c : cases) {
    auto b = board([&](CardDb& db) {
      card(db, "Knight").multiple_targets = c.targets;
      card(db, "Knight").all_targets_hit = c.all_hit;
      card(db, "Knight").hitpoints = 100000;
    });
    b.clear_towers();
    const EntityId a = b.put(Team::Blue, "Knight", {150000, 300000});
    const EntityId v = b.put(Team::Red, "Knight", {170000, 300000});
    for (int k = 0; k < c.others; ++k) b.put(Team::Red, "Knight", {150000 + 10000 * k, 320000});
    b.st->phase_target();
    b.st->ents.attack_ms[a.index] = 1190;
    b.st->ents.attack_phase[a.index] = AttackPhase::Windup;
    b.st->phase_attack();
    ASSERT_EQ(b.st->dmg.hits.size(), c.hits) << c.targets << c.all_hit << c.others;
    EXPECT_EQ(b.st->dmg.hits[0].target, v);
  }
}

// The extra bolt goes to the nearest other enemy in range; a shooter's volley is its own law.
TEST(CombatCycle, ExtraBoltsGoToTheNearestAndOnlyForMelee) {
  for (const char* unit : {"Knight", "Archer"}) {
    auto b = board([&](CardDb& db) {
      card(db, unit).multiple_targets = 2;
      card(db, "Knight").hitpoints = 100000;
    });
    b.clear_towers();
    const EntityId a = b.put(Team::Blue, unit, {150000, 300000});
    const EntityId v = b.put(Team::Red, "Knight", {165000, 300000});
    const EntityId far = b.put(Team::Red, "Knight", {150000, 321000});
    const EntityId near = b.put(Team::Red, "Knight", {150000, 319000});
    b.st->phase_target();
    ASSERT_EQ(b.st->ents.target[a.index], v) << unit;
    const std::size_t shots = b.st->projectiles.size();
    b.st->ents.attack_ms[a.index] = b.st->def_of(b.st->ents.card[a.index]).hit_speed_ms - 10;
    b.st->ents.attack_phase[a.index] = AttackPhase::Windup;
    b.st->phase_attack();
    if (std::string(unit) == "Knight") {
      ASSERT_EQ(b.st->dmg.hits.size(), 2u);
      EXPECT_EQ(b.st->dmg.hits[1].target, near);
      EXPECT_NE(b.st->dmg.hits[1].target, far);
    } else {
      EXPECT_EQ(b.st->projectiles.size(), shots + 1) << "one arrow";
    }
  }
}

// Two other enemies at one distance: the extra bolt goes to the smaller team_seq. No extra bolt
// without the rule's calibration, nor for an attacker with area damage.
TEST(CombatCycle, ExtraBoltTiesByTeamSeqAndItsRule) {
  struct Case {
    const char* what;
    MultipleTargets arm;
    std::int32_t area;
    std::uint32_t seq_a, seq_b;
    int want;  // 0: a, 1: b, -1: none
  };
  const Case cases[] = {
      {"the later slot's smaller team_seq", MultipleTargets::ClientBoltsPerTarget, 0, 7, 3, 1},
      {"the earlier slot's smaller team_seq", MultipleTargets::ClientBoltsPerTarget, 0, 3, 7, 0},
      {"not read", MultipleTargets::NotRead, 0, 7, 3, -1},
      {"area damage", MultipleTargets::ClientBoltsPerTarget, 1, 7, 3, -1},
  };
  for (const Case& c : cases) {
    auto b = board(
        [&](CardDb& db) {
          card(db, "Knight").multiple_targets = 2;
          card(db, "Knight").area_damage_radius = c.area;
          card(db, "Knight").hitpoints = 100000;
        },
        [&](Calib& k) { k.multiple_targets = c.arm; });
    b.clear_towers();
    const EntityId a = b.put(Team::Blue, "Knight", {150000, 300000});
    const EntityId v = b.put(Team::Red, "Knight", {165000, 300000});
    const EntityId first = b.put(Team::Red, "Knight", {150000, 319000});
    const EntityId second = b.put(Team::Red, "Knight", {131000, 300000});
    b.st->ents.team_seq[first.index] = c.seq_a;
    b.st->ents.team_seq[second.index] = c.seq_b;
    b.st->phase_target();
    ASSERT_EQ(b.st->ents.target[a.index], v) << c.what;
    b.st->ents.attack_ms[a.index] = b.st->def_of(b.st->ents.card[a.index]).hit_speed_ms - 10;
    b.st->ents.attack_phase[a.index] = AttackPhase::Windup;
    b.st->phase_attack();
    std::vector<EntityId> struck;
    for (const Hit& h : b.st->dmg.hits)
      if (h.target == first || h.target == second) struck.push_back(h.target);
    const std::vector<EntityId> want =
        c.want < 0 ? std::vector<EntityId>{} : std::vector<EntityId>{c.want == 0 ? first : second};
    EXPECT_EQ(struck, want) << c.what;
  }
}

TEST(CombatCycle, KamikazeSelfHitAndDrain) {
  auto b = board([](CardDb& db) {
    card(db, "Knight").kamikaze = true;
    card(db, "Knight").kamikaze_time_ms = 1000;
  });
  b.clear_towers();
  const EntityId a = b.put(Team::Blue, "Knight", {150000, 300000}, 1);
  b.put(Team::Red, "Knight", {170000, 300000});
  b.st->ents.shield[a.index] = 40;
  b.st->ents.max_hp[a.index] = 10;
  b.st->phase_target();
  b.st->ents.attack_ms[a.index] = 1190;
  b.st->ents.attack_phase[a.index] = AttackPhase::Windup;
  b.st->phase_attack();
  const auto& hits = b.st->dmg.hits;
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[1], (Hit{a, b.st->ents.hp[a.index] + 40, false, true}));
  // max_hp 10 over 1000 ms at 50 ms a tick is 0, floored to 1.
  EXPECT_EQ(hits[2], (Hit{a, 1, true, true}));
  EXPECT_EQ(b.st->ents.kamikaze_from[a.index], 1u);
}

TEST(CombatCycle, FacingTurnsAndTheLockFollowsTheScope) {
  struct Case {
    bool on;
    PreserveTargetScope scope;
    bool locked;
  };
  const Case cases[] = {{true, PreserveTargetScope::ProjectileAttackersOnly, false},
                        {true, PreserveTargetScope::AllAttackers, true},
                        {false, PreserveTargetScope::AllAttackers, false}};
  for (const Case& c : cases) {
    auto b = board({}, [&](Calib& cal) {
      cal.preserve_target_if_hit_started = c.on;
      cal.preserve_target_scope = c.scope;
    });
    b.clear_towers();
    const EntityId a = b.put(Team::Blue, "Knight", {150000, 300000});
    b.put(Team::Red, "Knight", {150000 + 3 * 18, 300000 + 4 * 18});
    b.st->phase_target();
    b.st->phase_attack();
    EXPECT_EQ(b.st->ents.facing[a.index], (Vec2{153, 204}));
    EXPECT_EQ(b.st->ents.target_locked[a.index], c.locked);
  }
}

// Fighting in place, the facing is worked out again only when the attacker or its target moved:
// each step moves one of them (in eighteenths of a point), and the facing must match the new
// offset; a target in the attacker's own eighteenth leaves the facing as it was.
TEST(CombatCycle, FacingFollowsWhicheverOfThePairMoved) {
  struct Step {
    Vec2 attacker;  // offsets from the origin point, in eighteenths
    Vec2 target;
    Vec2 facing_of;  // the offset the facing must point along
  };
  const Step steps[] = {{{0, 0}, {3, 4}, {3, 4}},     {{0, 0}, {-4, 3}, {-4, 3}}, {{-4, 0}, {-4, 3}, {0, 3}},
                        {{0, 0}, {3, 4}, {3, 4}},     {{1, 1}, {3, 4}, {2, 3}},   {{3, 4}, {3, 4}, {2, 3}}};
  auto b = board();
  b.clear_towers();
  const Vec2 origin{150012, 300006};  // a multiple of 18 on both axes
  const EntityId a = b.put(Team::Blue, "Knight", origin);
  const EntityId t = b.put(Team::Red, "Knight", origin);
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const Step& step = steps[i];
    b.st->ents.pos[a.index] = Vec2{origin.x + 18 * step.attacker.x, origin.y + 18 * step.attacker.y};
    // The last step puts the target in the attacker's own eighteenth, a few points off it.
    b.st->ents.pos[t.index] = Vec2{origin.x + 18 * step.target.x + 5, origin.y + 18 * step.target.y + 7};
    if (i == 0) b.st->phase_target();
    b.st->phase_attack();
    Vec2 want = step.facing_of;
    move16402::normalize_to(want, 256);
    EXPECT_EQ(b.st->ents.facing[a.index], want) << "step " << i;
  }
}

}  // namespace combat_cycle_test
}  // namespace kobrant
