// A unit's four buff slots and its stun: a buff goes into the slot that already holds it, else
// the first empty one; nothing is ever evicted.
#include <algorithm>

#include "status/status_cards.hpp"

namespace kobrant {

namespace {
// A percent of -100 or lower counts as a full stop. For example, -100 and -150 qualify, but -99
// does not.
constexpr bool stops_fully(std::int32_t pct) { return pct <= -100; }
}  // namespace

bool BattleState::apply_buff(std::uint32_t slot, const BuffHit& hit) {
  const CardDb* db = combat_db();
  // Returns false, so no stun follows, when no combat database is loaded or the buff row lies past
  // the buff table. The slots stay untouched in both cases.
  if (db == nullptr || hit.buff >= db->buffs.size()) return false;
  const BuffDef& def = db->buffs[hit.buff];
  // A buff marked to ignore buildings lands only on troops. Separately, the unit's own card may
  // list this buff row among those it ignores.
  if (def.ignore_buildings && ents.kind[slot] != EntityKind::Troop) return false;
  const auto& immune = db->card(ents.card[slot]).ignore_buffs;
  if (std::find(immune.begin(), immune.end(), hit.buff) != immune.end()) return false;

  // From here the answer stands whether or not the buff finds a slot: a full stop stuns anyway.
  bool full_stop = false;
  // The returned flag depends only on the calibration arm and the buff's percents. Under BuffOnly
  // it is never set, so a slowing buff never stuns.
  switch (calib.full_stop_buff_is_stun) {
    case FullStopBuffIsStun::StunTimer: full_stop = stops_fully(def.speed_pct); break;
    case FullStopBuffIsStun::SpeedAndHitSpeedZero:
      full_stop = stops_fully(def.speed_pct) && stops_fully(def.hit_speed_pct);
      break;
    case FullStopBuffIsStun::BuffOnly: break;
  }
  std::int32_t first_pulse = 0;
  // A first pulse given on the hit wins. Otherwise the AfterFirstPeriod arm waits one hit period,
  // with negative periods clamped to 0, and any other arm pulses from 0.
  if (hit.first_pulse_ms) {
    first_pulse = *hit.first_pulse_ms;
  } else if (calib.buff_pulse_timing == BuffPulseTiming::AfterFirstPeriod) {
    first_pulse = std::max(def.hit_frequency_ms, 0);
  }
  // Slot ids are the buff row plus one, which leaves 0 to mark an empty slot. For example, row 4
  // is stored as id 5.
  const auto id = checked_cast<std::uint16_t>(std::uint32_t{hit.buff} + 1);

  BuffSlot* empty = nullptr;
  for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k) {
    BuffSlot& b = ents.buff(slot, k);
    if (b.id == id) {
      // A refresh keeps the pulse clock running.
      b.ms = calib.same_buff_reapply == SameBuffReapply::Replace ? hit.time_ms : std::max(b.ms, hit.time_ms);
      b.pulse_amount = hit.pulse_amount;
      b.source = hit.source;
      b.src_level = hit.src_level;
      b.crown_amount = hit.crown_amount;
      b.reach_hidden = hit.reach_hidden;
      return full_stop;
    }
    // Only the first empty slot is remembered. It is filled only after the whole scan has ruled
    // out a slot already holding this id, so a buff is never stored twice.
    if (b.id == 0 && empty == nullptr) empty = &b;
  }
  // With all four slots holding other buffs, the new buff is dropped, yet the full-stop answer is
  // still returned.
  if (empty != nullptr)
    *empty = BuffSlot{id, hit.time_ms, first_pulse, hit.pulse_amount, hit.source, hit.src_level, hit.crown_amount,
                      hit.reach_hidden};
  return full_stop;
}

void BattleState::land_stun(std::uint32_t slot, std::int32_t ms) {
  // Every side effect runs even when the new stun is shorter than the one running.
  std::int32_t& stun = ents.stun_ms[slot];
  // Follows the same reapply arm as buffs: Replace can shorten a running stun, while any other arm
  // keeps the longer of the two.
  stun = calib.same_buff_reapply == SameBuffReapply::Replace ? ms : std::max(stun, ms);
  if (calib.stun_retarget_on_resume) {
    ents.target_locked[slot] = false;
    ents.retarget_on_resume[slot] = true;
  }
  if (calib.stun_clears_target == StunClearsTarget::ClientCleared) {
    ents.target[slot] = std::nullopt;
    ents.target_locked[slot] = false;
  }
  const CardDef* def = full_def(*this, ents.card[slot]);
  // The swing restarts under the Reset arm. It also restarts for a card with variable damage under
  // the staged arm, or for a card with a ramp under the restart arm. The card-dependent cases need
  // the full card definition, so a null definition leaves them false.
  const bool reset = calib.stun_attack_timer == StunAttackTimer::Reset ||
                     (calib.variable_damage == VariableDamage::AttackProgressStages && def != nullptr &&
                      def->variable_damage.has_value()) ||
                     (calib.ramp_stun_restart == RampStunRestart::Client15535Restart && def != nullptr &&
                      def->ramp.has_value());
  if (reset) {
    ents.attack_phase[slot] = AttackPhase::Idle;
    ents.attack_ms[slot] = 0;
    ents.target_locked[slot] = false;
  }
  if (calib.charge_reset_on_stun) {
    ents.charged[slot] = false;
    ents.charge_progress[slot] = 0;
  }
}

// Clears each occupied slot whose id matches the buff of any given ramp level, using the same
// row-plus-one id. Buffs from outside the ramp stay in place.
void drop_buffs(Entities& ents, std::uint32_t slot, std::span<const RampLevel> levels) {
  for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k) {
    BuffSlot& b = ents.buff(slot, k);
    if (b.id == 0) continue;
    for (const RampLevel& level : levels) {
      if (checked_cast<std::uint16_t>(std::uint32_t{level.buff.buff} + 1) != b.id) continue;
      b = BuffSlot{};
      break;
    }
  }
}

// True only in one case. The card's ability must be an action group holding a FormWhileBuff step
// with a finish override, and the unit must currently carry that step's buff in one of its slots.
bool BattleState::carries_own_ability_buff(std::uint32_t slot) const {
  const CardDef* def = full_def(*this, ents.card[slot]);
  if (def == nullptr || !def->ability) return false;
  const auto* group = std::get_if<effect::ActionGroup>(&def->ability->effect);
  if (group == nullptr) return false;
  for (const AbilityStep& step : group->steps) {
    const auto* form = std::get_if<step::FormWhileBuff>(&step.action);
    if (form == nullptr || !form->finish_override) continue;
    for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k) {
      const BuffSlot& b = ents.buff(slot, k);
      if (b.id != 0 && b.id - 1 == form->buff) return true;
    }
  }
  return false;
}

EffectSource BattleState::effect_source(std::uint32_t slot) const {
  // Copies the unit's spawn tick, level, current health, card and team sequence as they stand at
  // the call.
  return EffectSource{ents.spawn_tick[slot], ents.level[slot], ents.hp[slot], ents.card[slot], ents.team_seq[slot]};
}

}  // namespace kobrant
