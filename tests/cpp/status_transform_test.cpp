// Transforms: when a unit's hitpoints cross its row's threshold, the order of several changes,
// a delayed change, and what a change keeps and drops.
#include <gtest/gtest.h>

#include "status/status_cards.hpp"
#include "status_support.hpp"

namespace kobrant {
namespace status_transform_test {

using status_test::battle;
using status_test::buff_hit;
using status_test::fixture;
using status_test::put;
using status_test::TestBuff;

// With max hitpoints 1000 and TestBroken's 50 % threshold, the line is 500. AtOrBelow changes at
// 500, while StrictlyBelow waits until 499. Nothing changes at 501, and a unit at 0 or below never
// changes.
TEST(StatusTransform, TheThresholdFollowsTheComparison) {
  struct Case {
    TransformCompare compare;
    std::int32_t hp;
    bool changes;
  };
  for (const Case c : {Case{TransformCompare::AtOrBelow, 500, true}, Case{TransformCompare::StrictlyBelow, 500, false},
                       Case{TransformCompare::AtOrBelow, 499, true}, Case{TransformCompare::StrictlyBelow, 499, true},
                       Case{TransformCompare::AtOrBelow, 501, false}, Case{TransformCompare::AtOrBelow, 0, false},
                       Case{TransformCompare::AtOrBelow, -20, false}}) {
    auto st = battle();
    st->calib.transform_compare = c.compare;
    const std::uint32_t u = put(*st, "TestBroken");
    st->ents.max_hp[u] = 1000;
    st->ents.hp[u] = c.hp;
    // nullopt checks every slot. A span, as at the end of the creation-order test, limits the
    // check to the slots it lists.
    st->health_triggers(std::nullopt);
    EXPECT_EQ(st->ents.card[u] == fixture().row("TestSecond"), c.changes) << c.hp;
  }
}

TEST(StatusTransform, AChangeKeepsTheEntityAndTakesTheNewRowsStats) {
  auto st = battle();
  const std::uint32_t u = put(*st, "TestBroken");
  const std::uint32_t foe = put(*st, "Knight", Team::Red);
  st->apply_buff(u, buff_hit(*st, u, TestBuff::Slow, 3000));
  const EntityId id = st->ents.id_of(u);
  // This is exactly at the threshold, so the test relies on the default comparison counting the
  // threshold itself.
  st->ents.hp[u] = st->ents.max_hp[u] / 2;
  const std::int32_t hp = st->ents.hp[u];
  const std::int32_t max_hp = st->ents.max_hp[u];
  // The buff slot is copied before the change so it can be compared whole afterwards.
  const BuffSlot buff = st->ents.buff(u, 0);
  st->ents.stun_ms[u] = 200;
  st->ents.target[u] = st->ents.id_of(foe);
  st->ents.attack_phase[u] = AttackPhase::Windup;
  st->ents.attack_ms[u] = 150;
  st->ents.charge_progress[u] = 40;
  st->ents.kamikaze_from[u] = 3;
  st->ents.route[u] = {Vec2{1, 2}};
  st->lifetime_acc[u] = 55;
  st->ents.spawn_ms[u] = 700;
  st->ents.spawn_wave_left[u] = 2;
  st->ents.life_state[u] = 3;
  st->ents.life_ms[u] = 400;
  st->ents.life_target[u] = st->ents.id_of(foe);
  st->ents.life_n[u] = 5;
  st->ents.dash_state[u] = DashState::Dashing;
  st->ents.dash_mark[u] = 9;
  st->ents.jumping[u] = true;
  st->ents.stagger_ms[u] = 300;
  st->ents.hide[u] = HideState::Hidden;
  st->ents.hide_ms[u] = 250;

  // Every field set above is checked below, as either kept or reset by the change.
  st->health_triggers(std::nullopt);
  const CardRow second = fixture().row("TestSecond");
  ASSERT_EQ(st->ents.card[u], second);
  EXPECT_TRUE(st->ents.is_live(id));
  EXPECT_EQ(st->ents.hp[u], hp);
  EXPECT_EQ(st->ents.max_hp[u], max_hp);
  EXPECT_EQ(st->ents.buff(u, 0), buff);
  EXPECT_EQ(st->ents.level[u], 11);
  EXPECT_EQ(st->ents.stun_ms[u], 200);
  // The new row's damage is scaled by its multiplier at the unit's kept level of 11.
  const std::int32_t pct = *st->cards->level_multiplier(second, 11);
  EXPECT_EQ(st->ents.damage[u], 100 * pct / 100);
  EXPECT_EQ(st->ents.death_damage[u], 70 * pct / 100);
  EXPECT_EQ(st->ents.radius[u], 12345);
  EXPECT_EQ(st->ents.mass[u], 23);
  EXPECT_EQ(st->lifetime_ms[u], 20000);
  // The lifetime comes from TestSecond's 20000 ms, and its accumulator starts from zero again.
  EXPECT_EQ(st->lifetime_acc[u], 0);
  // Its walk and the old row's mechanics start over; the target and the attack stay.
  EXPECT_TRUE(st->ents.route[u].empty());
  EXPECT_EQ(st->ents.last_plan_tick[u], st->tick);
  EXPECT_EQ(st->ents.charge_progress[u], 0);
  EXPECT_EQ(st->ents.kamikaze_from[u], 0);
  EXPECT_EQ(st->ents.spawn_ms[u], 0);
  EXPECT_EQ(st->ents.spawn_wave_left[u], 0);
  EXPECT_EQ(st->ents.life_state[u], 0);
  EXPECT_EQ(st->ents.life_ms[u], 0);
  EXPECT_FALSE(st->ents.life_target[u]);
  EXPECT_EQ(st->ents.life_n[u], 0);
  EXPECT_EQ(st->ents.dash_state[u], DashState::None);
  EXPECT_EQ(st->ents.dash_mark[u], 0);
  EXPECT_FALSE(st->ents.jumping[u]);
  EXPECT_EQ(st->ents.stagger_ms[u], 0);
  EXPECT_EQ(st->ents.hide[u], HideState::Up);
  EXPECT_EQ(st->ents.hide_ms[u], 0);
  // It moves as a unit of its new row does.
  EXPECT_EQ(st->ents.speed[u], st->ents.speed[put(*st, "TestSecond")]);
  EXPECT_NE(st->ents.speed[u], st->ents.speed[foe]);
  EXPECT_EQ(st->ents.flying[u], false);
  EXPECT_EQ(st->ents.target[u], st->ents.id_of(foe));
  EXPECT_EQ(st->ents.attack_phase[u], AttackPhase::Windup);
  EXPECT_EQ(st->ents.attack_ms[u], 150);
  // TestBroken's row does not reset its target, so the unit is not listed as switched.
  EXPECT_TRUE(st->scratch.switched.empty());
}

// Under KeepUnlessResetTarget the card's own flag decides whether the target is reset. Under
// ResetAlways every change resets it.
TEST(StatusTransform, AResetDropsTheTargetAndMarksTheUnitSwitched) {
  struct Case {
    const char* card;
    TransformAttackState arm;
    bool reset;
  };
  for (const Case c : {Case{"TestBroken", TransformAttackState::KeepUnlessResetTarget, false},
                       Case{"TestBrokenReset", TransformAttackState::KeepUnlessResetTarget, true},
                       Case{"TestBroken", TransformAttackState::ResetAlways, true}}) {
    auto st = battle();
    st->calib.transform_attack_state = c.arm;
    const std::uint32_t u = put(*st, c.card);
    const std::uint32_t foe = put(*st, "Knight", Team::Red);
    st->ents.target[u] = st->ents.id_of(foe);
    st->ents.attack_phase[u] = AttackPhase::Cooldown;
    st->ents.attack_ms[u] = 150;
    // One hitpoint is below any 50 % threshold, so every case crosses.
    st->ents.hp[u] = 1;
    st->health_triggers(std::nullopt);
    EXPECT_EQ(!st->ents.target[u].has_value(), c.reset) << c.card;
    EXPECT_EQ(st->ents.attack_phase[u] == AttackPhase::Idle && st->ents.attack_ms[u] == 0, c.reset);
    // A reset also clears the attack, leaving it Idle with 0 ms.
    EXPECT_EQ(st->scratch.switched, c.reset ? std::vector<EntityId>{st->ents.id_of(u)} : std::vector<EntityId>{});
  }
}

// The switched list follows creation order, not slot order.
TEST(StatusTransform, CrossingsChangeInCreationOrderWhateverTheirSlots) {
  auto st = battle();
  const std::uint32_t first = put(*st, "TestBrokenReset");
  const std::uint32_t second = put(*st, "TestBrokenReset");
  // Removing the first unit frees the lowest slot, so the next put reuses it. The third unit is
  // then created later than the second but sits in a lower slot.
  st->ents.remove(st->ents.id_of(first));
  const std::uint32_t third = put(*st, "TestBrokenReset");  // the freed, lower slot
  ASSERT_LT(third, second);
  for (const std::uint32_t s : {second, third}) st->ents.hp[s] = 1;
  st->health_triggers(std::nullopt);
  // Creation order puts the second unit before the third, even though the third has the lower
  // slot.
  EXPECT_EQ(st->scratch.switched, (std::vector<EntityId>{st->ents.id_of(second), st->ents.id_of(third)}));

  // Delayed changes are scheduled in the same order.
  auto later = battle();
  const std::uint32_t one = put(*later, "TestDelayed");
  const std::uint32_t two = put(*later, "TestDelayed");
  later->ents.remove(later->ents.id_of(one));
  const std::uint32_t three = put(*later, "TestDelayed");
  ASSERT_LT(three, two);
  for (const std::uint32_t s : {two, three}) later->ents.hp[s] = 1;
  later->health_triggers(std::nullopt);
  // Both delayed changes are queued, in creation order rather than slot order.
  ASSERT_EQ(later->scheduled.size(), 2u);
  EXPECT_EQ(std::get<TransformAction>(later->scheduled[0].action).entity, later->ents.id_of(two));
  EXPECT_EQ(std::get<TransformAction>(later->scheduled[1].action).entity, later->ents.id_of(three));

  // Listed slots only, when a list is given.
  auto again = battle();
  const std::uint32_t a = put(*again, "TestBroken");
  const std::uint32_t b = put(*again, "TestBroken");
  for (const std::uint32_t s : {a, b}) again->ents.hp[s] = 1;
  const std::uint32_t only[] = {b};
  // Only b is checked, so a stays TestBroken even though it is below its threshold too.
  again->health_triggers(std::span<const std::uint32_t>(only));
  EXPECT_EQ(again->ents.card[a], fixture().row("TestBroken"));
  EXPECT_EQ(again->ents.card[b], fixture().row("TestSecond"));
}

TEST(StatusTransform, ADelayedChangeIsScheduledOnceAndFallsDue) {
  auto st = battle();
  const std::uint32_t u = put(*st, "TestDelayed");
  const EntityId id = st->ents.id_of(u);
  st->ents.hp[u] = 1;
  st->health_triggers(std::nullopt);
  // The second call finds the change already scheduled and adds nothing.
  st->health_triggers(std::nullopt);
  ASSERT_EQ(st->scheduled.size(), 1u);
  EXPECT_EQ(st->scheduled[0], (Scheduled{500, TransformAction{id, fixture().row("TestSecond"), false}}));
  // Until the delay runs out, the unit keeps its old row.
  EXPECT_EQ(st->ents.card[u], fixture().row("TestDelayed"));  // it acts as its old row meanwhile
  // The change falls due on the tenth Status phase, not the ninth. When it does, the scheduled
  // entry is consumed.
  for (int i = 0; i < 9; ++i) st->phase_status();
  EXPECT_EQ(st->ents.card[u], fixture().row("TestDelayed"));
  st->phase_status();
  EXPECT_EQ(st->ents.card[u], fixture().row("TestSecond"));
  EXPECT_TRUE(st->scheduled.empty());
}

// When a hooked, pushed troop becomes a building, the hook ends on both sides. The holder's
// special is cleared and its attack returns to Idle, and the unit's knockback and push stop.
TEST(StatusTransform, ATroopBecomingABuildingLeavesTheHookAndItsKnock) {
  auto st = battle();
  const std::uint32_t u = put(*st, "TestToBuilding");
  const std::uint32_t holder = put(*st, "Knight", Team::Red);
  st->ents.hooked_by[u] = st->ents.id_of(holder);
  st->ents.special_on[holder] = st->ents.id_of(u);
  st->ents.special_ms[holder] = 900;
  st->ents.attack_phase[holder] = AttackPhase::Windup;
  st->ents.knock_rem[u] = Vec2{300, 0};
  st->ents.knock_ms[u] = 100;
  st->ents.push_active[u] = true;
  st->ents.hp[u] = 1;
  st->health_triggers(std::nullopt);
  EXPECT_EQ(st->ents.kind[u], EntityKind::Building);
  EXPECT_FALSE(st->ents.hooked_by[u].has_value());
  EXPECT_FALSE(st->ents.special_on[holder].has_value());
  EXPECT_EQ(st->ents.special_ms[holder], 0);
  EXPECT_EQ(st->ents.attack_phase[holder], AttackPhase::Idle);
  EXPECT_EQ(st->ents.knock_rem[u], Vec2{});
  EXPECT_EQ(st->ents.knock_ms[u], 0);
  EXPECT_FALSE(st->ents.push_active[u]);
}

TEST(StatusTransform, TheNewRowDeploysAgainOnlyUnderItsArm) {
  for (const auto arm : {TransformRedeploy::None, TransformRedeploy::NewRowDeployTime}) {
    auto st = battle();
    st->calib.transform_redeploy = arm;
    const std::uint32_t u = put(*st, "TestBroken");
    st->ents.hp[u] = 1;
    st->health_triggers(std::nullopt);
    // Under NewRowDeployTime the unit takes TestSecond's deploy time. Under None it has no deploy
    // time left.
    EXPECT_EQ(st->ents.deploy_ms[u], arm == TransformRedeploy::None ? 0 : st->card_of(fixture().row("TestSecond")).deploy_time_ms);
  }
}

TEST(StatusTransform, TheTickTestsThresholdsInTheTargetOrTheResolvePhase) {
  for (const auto timing : {TransformTiming::OwnUpdate, TransformTiming::CrossingTickResolve}) {
    auto st = battle();
    st->calib.transform_timing = timing;
    const std::uint32_t u = put(*st, "TestBrokenReset");
    // The hit leaves exactly one hitpoint, which is below the threshold once it lands.
    st->dmg.hits.push_back(Hit{st->ents.id_of(u), st->ents.hp[u] - 1, false, false});
    st->tick_once();
    // Own update: the hit lands in Resolve and the unit changes in the next tick's Target phase.
    EXPECT_EQ(st->ents.card[u] == fixture().row("TestSecond"), timing == TransformTiming::CrossingTickResolve);
    // Under either timing, the unit has changed by the second tick.
    st->tick_once();
    EXPECT_EQ(st->ents.card[u], fixture().row("TestSecond"));
    // The switched list lasts until the next Status phase.
    EXPECT_EQ(st->scratch.switched.size(), timing == TransformTiming::OwnUpdate ? 1u : 0u);
  }
}

// The foe is set down 1000 units away on the same x. Without a reset, the unit keeps a target
// through the change. With a reset, it makes no decision on the tick the change happens and picks
// a target again on the next tick.
TEST(StatusTransform, AUnitWhoseTargetAChangeResetMakesNoDecisionThatTick) {
  for (const char* card : {"TestBroken", "TestBrokenReset"}) {
    const bool reset = std::string_view{card} == "TestBrokenReset";
    auto st = battle();
    const std::uint32_t u = put(*st, card);
    put(*st, "Knight", Team::Red, Vec2{160000, 201000});
    st->ents.hp[u] = st->ents.max_hp[u] / 2;
    st->tick_once();
    EXPECT_EQ(st->ents.card[u], fixture().row("TestSecond")) << card;
    EXPECT_EQ(st->ents.target[u].has_value(), !reset) << card;
    // The next tick it decides again.
    st->tick_once();
    EXPECT_TRUE(st->ents.target[u].has_value()) << card;
  }
}

}  // namespace status_transform_test
}  // namespace kobrant
