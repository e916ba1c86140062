// Buff slots and stuns: what a buff does to a unit's four slots, which buffs are refused, what a
// stun lands with it, and the per-tick run-down of the slots, stun timers and enchants.
#include <gtest/gtest.h>

#include "status/status_cards.hpp"
#include "status_support.hpp"

namespace kobrant {
namespace status_buffs_test {

using status_test::battle;
using status_test::buff_hit;
using status_test::fixture;
using status_test::put;
using status_test::TestBuff;

// The reapply arm and the remaining time the slot must have after the second application.
struct ReapplyCase {
  SameBuffReapply arm;
  std::int32_t kept_ms;
};

TEST(StatusBuffs, ASecondApplicationRefreshesTheSlotAndKeepsItsPulseClock) {
  // The first hit lasts 3000 ms and the second 1000 ms. RefreshMax keeps the longer 3000 and
  // Replace takes 1000.
  for (const ReapplyCase c : {ReapplyCase{SameBuffReapply::RefreshMax, 3000}, ReapplyCase{SameBuffReapply::Replace, 1000}}) {
    auto st = battle();
    st->calib.same_buff_reapply = c.arm;
    const std::uint32_t u = put(*st, "Knight");
    BuffHit first = buff_hit(*st, u, TestBuff::Poison, 3000, 10);
    first.src_level = 3;
    // The return value marks a full stop, and poison is not one.
    EXPECT_FALSE(st->apply_buff(u, first));
    // A reference to slot 0, read again after the second application to show that the same slot
    // was updated.
    const BuffSlot& slot = st->ents.buff(u, 0);
    EXPECT_EQ(slot.pulse_ms, 1000);  // the buff's own period, first
    st->buff_pulse_pass();
    // One pulse pass lowers only the pulse clock, by one tick of 50 ms, and leaves the remaining
    // time alone.
    EXPECT_EQ(slot.pulse_ms, 950);

    BuffHit second = buff_hit(*st, u, TestBuff::Poison, 1000, 25);
    second.src_level = 9;
    second.crown_amount = 7;
    second.source = Vec2{5, 6};
    second.reach_hidden = true;
    second.first_pulse_ms = 0;  // a refresh never restarts the clock
    EXPECT_FALSE(st->apply_buff(u, second));
    // A slot's id is the buff row plus 1, so an id of 0 means an empty slot. The second hit's
    // amount, source, level, crown amount and reach_hidden all replace the first's, while the
    // pulse clock stays at 950.
    EXPECT_EQ(slot, (BuffSlot{static_cast<std::uint16_t>(fixture().buff(TestBuff::Poison) + 1), c.kept_ms, 950, 25,
                              Vec2{5, 6}, 9, 7, true}));
    // Re-applying the same buff takes no new slot.
    for (std::size_t k = 1; k < 4; ++k) EXPECT_EQ(st->ents.buff(u, k), BuffSlot{});
  }
}

TEST(StatusBuffs, AFifthBuffIsLostButAFullStopStillStuns) {
  auto st = battle();
  const std::uint32_t u = put(*st, "Knight");
  for (const TestBuff b : {TestBuff::Slow, TestBuff::Poison, TestBuff::Heal, TestBuff::Fast})
    EXPECT_FALSE(st->apply_buff(u, buff_hit(*st, u, b, 2000)));
  std::array<BuffSlot, 4> before{};
  for (std::size_t k = 0; k < 4; ++k) before[k] = st->ents.buff(u, k);

  // The caller lands the stun of a full stop, as the effect drain does.
  const BuffHit freeze = buff_hit(*st, u, TestBuff::Freeze, 1500);
  // A full stop reports true even with every slot taken, and the slots stay as they were.
  ASSERT_TRUE(st->apply_buff(u, freeze));
  st->land_stun(u, freeze.time_ms);
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(st->ents.buff(u, k), before[k]);
  EXPECT_EQ(st->ents.stun_ms[u], 1500);
}

TEST(StatusBuffs, AFullStopFollowsItsArm) {
  struct Case {
    FullStopBuffIsStun arm;
    TestBuff buff;
    bool stops;
  };
  // Under StunTimer both SpeedStop and Freeze are full stops. Under SpeedAndHitSpeedZero only
  // Freeze is, and under BuffOnly neither is. Slow never is.
  for (const Case c : {Case{FullStopBuffIsStun::StunTimer, TestBuff::SpeedStop, true},
                       Case{FullStopBuffIsStun::StunTimer, TestBuff::Freeze, true},
                       Case{FullStopBuffIsStun::SpeedAndHitSpeedZero, TestBuff::SpeedStop, false},
                       Case{FullStopBuffIsStun::SpeedAndHitSpeedZero, TestBuff::Freeze, true},
                       Case{FullStopBuffIsStun::SpeedAndHitSpeedZero, TestBuff::Slow, false},
                       Case{FullStopBuffIsStun::BuffOnly, TestBuff::Freeze, false}}) {
    auto st = battle();
    st->calib.full_stop_buff_is_stun = c.arm;
    const std::uint32_t u = put(*st, "Knight");
    EXPECT_EQ(st->apply_buff(u, buff_hit(*st, u, c.buff, 1000)), c.stops)
        << static_cast<int>(c.arm) << " " << static_cast<int>(c.buff);
    EXPECT_NE(st->ents.buff(u, 0).id, 0);  // stored either way
  }
}

TEST(StatusBuffs, RefusedBuffsLeaveTheUnitAlone) {
  auto st = battle();
  // The row-0 towers are used here, unlike the row-1 towers in the spell tests.
  const std::uint32_t princess = st->towers[0][1]->index;
  const std::uint32_t building = put(*st, "Cannon");
  const std::uint32_t troop = put(*st, "Knight");
  const std::uint32_t immune = put(*st, "TestImmune");
  // True when all four of a unit's buff slots are empty.
  const auto untouched = [&](std::uint32_t s) {
    for (std::size_t k = 0; k < 4; ++k)
      if (st->ents.buff(s, k) != BuffSlot{}) return false;
    return true;
  };
  // Ignoring buildings covers buildings and both crown-tower kinds.
  EXPECT_FALSE(st->apply_buff(princess, buff_hit(*st, princess, TestBuff::NoBuildings, 1000)));
  EXPECT_FALSE(st->apply_buff(building, buff_hit(*st, building, TestBuff::NoBuildings, 1000)));
  EXPECT_FALSE(st->apply_buff(st->towers[1][0]->index, buff_hit(*st, st->towers[1][0]->index, TestBuff::NoBuildings, 1000)));
  EXPECT_TRUE(untouched(princess) && untouched(building) && untouched(st->towers[1][0]->index));
  EXPECT_FALSE(st->apply_buff(troop, buff_hit(*st, troop, TestBuff::NoBuildings, 1000)));
  // The same buildings-ignoring buff does land on a troop.
  EXPECT_FALSE(untouched(troop));

  // The TestImmune card refuses the Ignored buff and keeps its slots empty.
  EXPECT_FALSE(st->apply_buff(immune, buff_hit(*st, immune, TestBuff::Ignored, 1000)));
  EXPECT_TRUE(untouched(immune));
  BuffHit outside = buff_hit(*st, troop, TestBuff::Slow, 1000);
  // The row one past the end of the buff table is refused outright.
  outside.buff = static_cast<std::uint16_t>(fixture().db->buffs.size());
  const std::uint32_t other = put(*st, "Archer");
  EXPECT_FALSE(st->apply_buff(other, outside));
  EXPECT_TRUE(untouched(other));
}

TEST(StatusBuffs, TheFirstPulseComesFromTheHitOrTheArm) {
  struct Case {
    BuffPulseTiming arm;
    std::optional<std::int32_t> given;
    TestBuff buff;
    std::int32_t pulse_ms;
  };
  // AfterFirstPeriod starts poison's clock at its 1000 ms period but gives Slow 0, and
  // OnApplication gives 0. A first pulse time on the hit overrides the arm in both cases.
  for (const Case c : {Case{BuffPulseTiming::AfterFirstPeriod, std::nullopt, TestBuff::Poison, 1000},
                       Case{BuffPulseTiming::AfterFirstPeriod, std::nullopt, TestBuff::Slow, 0},
                       Case{BuffPulseTiming::OnApplication, std::nullopt, TestBuff::Poison, 0},
                       Case{BuffPulseTiming::OnApplication, 333, TestBuff::Poison, 333},
                       Case{BuffPulseTiming::AfterFirstPeriod, 40, TestBuff::Poison, 40}}) {
    auto st = battle();
    st->calib.buff_pulse_timing = c.arm;
    const std::uint32_t u = put(*st, "Knight");
    BuffHit h = buff_hit(*st, u, c.buff, 1000, 5);
    h.first_pulse_ms = c.given;
    st->apply_buff(u, h);
    EXPECT_EQ(st->ents.buff(u, 0).pulse_ms, c.pulse_ms);
  }
}

TEST(StatusBuffs, AShorterStunKeepsTheLongerTimeButStillClearsTargetAndCharge) {
  struct Case {
    SameBuffReapply arm;
    std::int32_t stun;
  };
  // The unit already has 1500 ms of stun and gets a 500 ms stun. RefreshMax keeps 1500 and Replace
  // takes 500, but both clear the target, the lock and the charge.
  for (const Case c : {Case{SameBuffReapply::RefreshMax, 1500}, Case{SameBuffReapply::Replace, 500}}) {
    auto st = battle();
    st->calib.same_buff_reapply = c.arm;
    const std::uint32_t u = put(*st, "Knight");
    const std::uint32_t foe = put(*st, "Knight", Team::Red);
    st->ents.stun_ms[u] = 1500;
    st->ents.target[u] = st->ents.id_of(foe);
    st->ents.target_locked[u] = true;
    st->ents.charged[u] = true;
    st->ents.charge_progress[u] = 700;
    st->ents.attack_phase[u] = AttackPhase::Windup;
    st->ents.attack_ms[u] = 300;
    st->land_stun(u, 500);
    EXPECT_EQ(st->ents.stun_ms[u], c.stun);
    EXPECT_EQ(st->ents.target[u], std::nullopt);
    EXPECT_FALSE(st->ents.target_locked[u]);
    EXPECT_TRUE(st->ents.retarget_on_resume[u]);
    EXPECT_FALSE(st->ents.charged[u]);
    EXPECT_EQ(st->ents.charge_progress[u], 0);
    // The attack timer pauses under the shipped arms.
    EXPECT_EQ(st->ents.attack_phase[u], AttackPhase::Windup);
    EXPECT_EQ(st->ents.attack_ms[u], 300);
  }
}

TEST(StatusBuffs, AStunResetsTheAttackOnlyWhereTheArmsSaySo) {
  struct Case {
    const char* card;
    void (*arm)(Calib&);
    bool reset;
  };
  // The default reset depends on the card: a TestVariable unit resets and a Knight or TestRamp
  // unit does not. Each of these arms turns the reset on or off.
  const Case cases[] = {
      {"Knight", [](Calib&) {}, false},
      {"Knight", [](Calib& c) { c.stun_attack_timer = StunAttackTimer::Reset; }, true},
      {"TestVariable", [](Calib&) {}, true},
      {"TestVariable", [](Calib& c) { c.variable_damage = VariableDamage::NotModelled; }, false},
      {"TestRamp", [](Calib&) {}, false},
      {"TestRamp", [](Calib& c) { c.ramp_stun_restart = RampStunRestart::Client15535Restart; }, true},
  };
  for (const Case& c : cases) {
    auto st = battle();
    c.arm(st->calib);
    // Target clearing, retarget-on-resume and the charge reset are all turned off, so only the
    // attack reset differs between cases. The last two checks confirm those stayed off.
    st->calib.stun_clears_target = StunClearsTarget::Kept;
    st->calib.stun_retarget_on_resume = false;
    st->calib.charge_reset_on_stun = false;
    const std::uint32_t u = put(*st, c.card);
    st->ents.target_locked[u] = true;
    st->ents.charged[u] = true;
    st->ents.attack_phase[u] = AttackPhase::Cooldown;
    st->ents.attack_ms[u] = 250;
    st->land_stun(u, 100);
    // A reset means an idle attack, a zero timer and a released target lock, all together.
    EXPECT_EQ(st->ents.attack_phase[u] == AttackPhase::Idle && st->ents.attack_ms[u] == 0 && !st->ents.target_locked[u],
              c.reset)
        << c.card;
    EXPECT_TRUE(st->ents.charged[u]);
    EXPECT_FALSE(st->ents.retarget_on_resume[u]);
  }
}

TEST(StatusBuffs, TimersRunDownOnceATickAndSlotsEmptyAtZero) {
  auto st = battle();
  const std::uint32_t u = put(*st, "Knight");
  // Slow goes to slot 0 and lasts 50 ms; poison goes to slot 1 and lasts 120 ms.
  st->apply_buff(u, buff_hit(*st, u, TestBuff::Slow, 50));
  st->apply_buff(u, buff_hit(*st, u, TestBuff::Poison, 120, 4));
  st->ents.stun_ms[u] = 70;
  st->ents.parry_ms[u] = 20;
  st->ents.grounded_ms[u] = 50;
  const std::int32_t pulse = st->ents.buff(u, 1).pulse_ms;
  // One run takes 50 ms off each timer and stops at 0. Stun goes from 70 to 20, parry from 20 to 0
  // and grounded from 50 to 0.
  st->tick_status_timers();
  EXPECT_EQ(st->ents.buff(u, 0), BuffSlot{});  // a 50 ms buff is gone after one run
  EXPECT_EQ(st->ents.buff(u, 1).ms, 70);
  EXPECT_EQ(st->ents.buff(u, 1).pulse_ms, pulse);  // pulses have their own pass
  EXPECT_EQ(st->ents.stun_ms[u], 20);
  EXPECT_EQ(st->ents.parry_ms[u], 0);
  EXPECT_EQ(st->ents.grounded_ms[u], 0);
  // Two more runs take poison from 70 to 20 to 0, which empties its slot, and stun from 20 to 0.
  st->tick_status_timers();
  st->tick_status_timers();
  EXPECT_EQ(st->ents.buff(u, 1), BuffSlot{});
  EXPECT_EQ(st->ents.stun_ms[u], 0);

  // A unit at 0 hitpoints keeps everything in the tick it dies.
  const std::uint32_t dying = put(*st, "Archer");
  st->apply_buff(dying, buff_hit(*st, dying, TestBuff::Slow, 50));
  st->ents.stun_ms[dying] = 100;
  st->ents.hp[dying] = 0;
  st->tick_status_timers();
  EXPECT_EQ(st->ents.buff(dying, 0).ms, 50);
  EXPECT_EQ(st->ents.stun_ms[dying], 100);
}

TEST(StatusBuffs, AnEnchantRunsOnAfterItsSourceDiesOnlyUnderItsArm) {
  for (const auto arm : {EnchantInstigatorDeath::FinishAfter, EnchantInstigatorDeath::EndsAtDeath}) {
    auto st = battle();
    st->calib.enchant_instigator_death = arm;
    const std::uint32_t source = put(*st, "TestEnchanter");
    const std::uint32_t u = put(*st, "Knight");
    const std::uint32_t timed = put(*st, "Archer");
    const CardRow card = fixture().row("TestEnchanter");
    // A finish time of 100 counts down to 50 and then ends the enchant.
    st->ents.enchant[u] = EnchantSlot{st->ents.id_of(source), card, 11, 0, -1};
    st->ents.enchant[timed] = EnchantSlot{st->ents.id_of(source), card, 11, 0, 100};
    st->tick_status_timers();
    EXPECT_EQ(st->ents.enchant[u]->finish_ms, -1);  // lasts while its source lives
    EXPECT_EQ(st->ents.enchant[timed]->finish_ms, 50);
    st->tick_status_timers();
    EXPECT_FALSE(st->ents.enchant[timed].has_value());

    // Removing the source decides the untimed enchant by the arm: it is dropped under EndsAtDeath,
    // or given a finish time under FinishAfter.
    st->ents.remove(st->ents.id_of(source));
    st->tick_status_timers();
    if (arm == EnchantInstigatorDeath::EndsAtDeath) {
      EXPECT_FALSE(st->ents.enchant[u].has_value());
    } else {
      ASSERT_TRUE(st->ents.enchant[u].has_value());
      EXPECT_EQ(st->ents.enchant[u]->finish_ms, 5000);  // the enchanting card's finish time
      st->tick_status_timers();
      EXPECT_EQ(st->ents.enchant[u]->finish_ms, 4950);
    }
  }
}

TEST(StatusBuffs, DroppedLevelsEmptyOnlyTheirOwnSlots) {
  auto st = battle();
  const std::uint32_t u = put(*st, "Knight");
  for (const TestBuff b : {TestBuff::Slow, TestBuff::Poison, TestBuff::Heal})
    st->apply_buff(u, buff_hit(*st, u, b, 2000));
  // The slots hold Slow, Poison and Heal. The levels name Heal, Slow and Fast, so Heal's and
  // Slow's slots empty, Poison's stays, and Fast, which has no slot, changes nothing.
  const RampLevel levels[] = {RampLevel{1, std::nullopt, BuffApply{fixture().buff(TestBuff::Heal), 1000}},
                              RampLevel{2, std::nullopt, BuffApply{fixture().buff(TestBuff::Slow), 1000}},
                              RampLevel{3, std::nullopt, BuffApply{fixture().buff(TestBuff::Fast), 1000}}};
  drop_buffs(st->ents, u, levels);
  EXPECT_EQ(st->ents.buff(u, 0), BuffSlot{});
  EXPECT_EQ(st->ents.buff(u, 1).id, fixture().buff(TestBuff::Poison) + 1);
  EXPECT_EQ(st->ents.buff(u, 2), BuffSlot{});
}

TEST(StatusBuffs, OnlyTheFinishingFormBuffOfItsOwnAbilityCounts) {
  auto st = battle();
  // Only the TestAbility unit carrying the Form buff counts. A Slow buff on it does not count, and
  // neither does Form on a Knight.
  const std::uint32_t hero = put(*st, "TestAbility");
  const std::uint32_t plain = put(*st, "Knight");
  EXPECT_FALSE(st->carries_own_ability_buff(hero));
  st->apply_buff(hero, buff_hit(*st, hero, TestBuff::Slow, 1000));  // a step without the override
  EXPECT_FALSE(st->carries_own_ability_buff(hero));
  st->apply_buff(hero, buff_hit(*st, hero, TestBuff::Form, 1000));
  EXPECT_TRUE(st->carries_own_ability_buff(hero));
  st->apply_buff(plain, buff_hit(*st, plain, TestBuff::Form, 1000));
  EXPECT_FALSE(st->carries_own_ability_buff(plain));
}

TEST(StatusBuffs, TheEffectSourceCopiesFiveColumns) {
  auto st = battle();
  const std::uint32_t u = put(*st, "Knight", Team::Red);
  st->ents.hp[u] = 77;
  // The source holds the tick, the level, the current hitpoints, the card row and the team_seq.
  EXPECT_EQ(st->effect_source(u), (EffectSource{st->tick, 11, 77, fixture().row("Knight"), st->ents.team_seq[u]}));
  // A slot index equal to slot_count is one past the last slot and throws.
  EXPECT_THROW(st->effect_source(static_cast<std::uint32_t>(st->ents.slot_count())), InternalError);
}

}  // namespace status_buffs_test
}  // namespace kobrant
