// The effect drain: every effect of a pass lands in one fixed order (buffs, holds, groundings,
// stuns, knocks, hooks, enchants), so the order in which units produced them changes nothing.
#include <algorithm>

#include "card/card_db.hpp"
#include "move/collide.hpp"
#include "move/contact.hpp"
#include "move/primitives.hpp"
#include "spell/push.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

namespace {

// Per-slot knock outcome for one drain: None if untouched, Displaced once a displacement reached
// the slot, Armed once a push armed its ladder; a later knock for the same slot overwrites an
// earlier state.
enum class KnockState : std::uint8_t { None, Armed, Displaced };

// Per-slot scratch for one drain, indexed by slot: hold and clone_hold keep the longest hold time
// per slot, moved sums displacements, landings lists every buff that reached a target, and steps
// queues ladder steps taken on the hit tick.
struct DrainTables {
  std::vector<std::int32_t> hold;
  std::vector<std::int32_t> clone_hold;
  std::vector<KnockState> knock;
  std::vector<Vec2> moved;
  std::vector<std::pair<EntityId, std::uint16_t>> landings;
  std::vector<std::pair<std::uint32_t, bool>> steps;  // hit-tick ladder steps: slot, turned
};

// Reused between calls on the same thread; each call reassigns or clears every table before
// reading it.
thread_local DrainTables drain;

}  // namespace

// True only for a live slot of this generation with hp above zero that is not hidden (unless
// hidden_too), not tunnelling while the calibration makes tunnellers untouchable, and not riding a
// live mount while riders are untargetable.
bool BattleState::effect_reaches(std::uint32_t slot, std::uint32_t generation, bool hidden_too) const {
  if (!ents.is_live(EntityId{slot, generation}) || ents.hp[slot] <= 0) return false;
  if (!hidden_too && ents.hide[slot] == HideState::Hidden) return false;
  if (ents.tunnel_dest[slot] && calib.spawn_pathfind_body == SpawnPathfindBody::Untouchable) return false;
  const auto& mount = ents.attached_to[slot];
  return !(mount && ents.is_live(*mount) && calib.rider_targetable == RiderTargetable::UntargetableImmune);
}

// Only the thrower's enemies qualify: a troop only while on the ground and not already hooked, any
// other kind only when buildings_too is set.
bool BattleState::may_affect(bool buildings_too, std::uint32_t thrower, std::uint32_t victim) const {
  if (ents.team[victim] == ents.team[thrower]) return false;
  if (ents.kind[victim] == EntityKind::Troop) return !ents.in_air(victim) && !ents.hooked_by[victim];
  return buildings_too;
}

// Drops the thrower's hook target and returns its attack to idle, unlocked and with zero timers,
// so it is free to pick a new target.
void BattleState::release_hook(std::uint32_t slot) {
  ents.special_on[slot].reset();
  ents.special_ms[slot] = 0;
  ents.attack_phase[slot] = AttackPhase::Idle;
  ents.attack_ms[slot] = 0;
  ents.target_locked[slot] = false;
}

Vec2 BattleState::settled(std::uint32_t slot, Vec2 to) const {
  return spell::settle(arena, path_rt.obstacles, ents.team[slot], ents.radius[slot], ents.flying[slot], ents.pos[slot],
                       to, collide::stalled(ents, slot));
}

// Takes one ladder step at once on the hit tick, working in native units (subtiles divided by 18).
// Speed falls by 25 each step and the step is the least of the distance, the new speed and 250:
// push_speed 100 with the target 300 away gives v 75 and a 75-unit step. A negative speed ends the
// push.
void BattleState::ladder_step_now(std::uint32_t slot, bool turn) {
  const Vec2 p{ents.pos[slot].x / 18, ents.pos[slot].y / 18};
  const std::int32_t v = checked_sub(ents.push_speed[slot], 25);
  const Vec2 d = Vec2::checked_sub(ents.push_target[slot], p);
  const std::int32_t len = move16402::sat_len(d.x, d.y);
  Vec2 q = move16402::step_vector(d, len, std::min({len, v, 250}));
  const std::int32_t k = turn ? ents.avoid_offset[slot] : 0;
  // With turn, the step is turned by the held avoidance offset under the same length cap.
  if (k != 0) q = move16402::turn_step(q, k, std::min({len, v, 250}));
  // Clamped at the grid's edge only: no water test on the hit tick.
  const Vec2 to = move16402::grid_move(p, q, false, arena, arena.cols, arena.rows);
  // The truncating /18 and the *18 put the result on a multiple of 18 before it is settled.
  ents.pos[slot] = settled(slot, Vec2{checked_mul(to.x, 18), checked_mul(to.y, 18)});
  ents.push_speed[slot] = v;
  ents.push_active[slot] = v >= 0;
}

// Drains every queued effect in the fixed order and clears all lists at the end; later groups see
// what earlier groups set in this same call.
void BattleState::apply_effects() {
  if (effects.empty()) return;
  const CardDb* db = combat_db();
  const std::size_t n = ents.slot_count();
  DrainTables& t = drain;
  t.hold.assign(n, 0);
  t.clone_hold.assign(n, 0);
  t.knock.assign(n, KnockState::None);
  t.moved.assign(n, Vec2{});
  t.landings.clear();
  t.steps.clear();
  // With Replace a clone hold overwrites the stun timer; otherwise it can only lengthen it.
  const bool replace = calib.same_buff_reapply == SameBuffReapply::Replace;

  // Buffs.
  for (const BuffHit& h : effects.buffs) {
    const std::uint32_t s = h.target.index;
    bool reaches = effect_reaches(s, h.target.generation, h.reach_hidden);
    // def is null without a database or for a buff index past the table; such a buff still goes to
    // apply_buff but counts as an ordinary hold.
    const BuffDef* def = db != nullptr && h.buff < db->buffs.size() ? &db->buffs[h.buff] : nullptr;
    if (!reaches && h.before_damage && def != nullptr && def->death_spawn &&
        calib.apply_buff_before_damage == ApplyBuffBeforeDamage::LandsOnAUnitTheHitKills &&
        ents.is_live(h.target) && ents.hp[s] <= 0)
      reaches = true;  // the hit kills it, and its death spawn follows
    if (!reaches) continue;
    // Only a buff that apply_buff accepts feeds a hold table, and only its longest time per slot
    // is kept.
    if (apply_buff(s, h)) {
      auto& held = def != nullptr && def->clone_hold ? t.clone_hold[s] : t.hold[s];
      held = std::max(held, h.time_ms);
    }
    // The landing is recorded even when apply_buff returned false, so the rescan below still sees
    // it.
    t.landings.emplace_back(h.target, h.buff);
  }
  // Clone holds.
  const auto flag = [&](std::size_t k) { return db != nullptr && db->globals.clone_flags[k].value_or(false); };
  for (std::uint32_t s = 0; s < n; ++s) {
    const std::int32_t h = t.clone_hold[s];
    if (h <= 0) continue;
    // E.g. 300 ms of stun left and a 200 ms clone hold: Replace leaves 200, otherwise 300 stays.
    ents.stun_ms[s] = replace ? h : std::max(ents.stun_ms[s], h);
    if (flag(5)) {  // CLONE_RESET_TARGET
      ents.target_locked[s] = false;
      ents.retarget_on_resume[s] = true;
    }
    if (flag(6)) {  // CLONE_RESET_CHARGE
      ents.charged[s] = false;
      ents.charge_progress[s] = 0;
    }
  }
  // Groundings.
  for (const auto& [id, ms] : effects.grounds)
    if (effect_reaches(id.index, id.generation, false)) ents.grounded_ms[id.index] = std::max(ents.grounded_ms[id.index], ms);
  // A unit whose target just received its deprioritizing buff looks again.
  if (!t.landings.empty() && db != nullptr &&
      calib.deprioritized_target_buff == DeprioritizedTargetBuff::RescanOnLandingKeepProgress) {
    // A unit drops its target when that exact target (index and generation) got this unit's
    // deprioritize buff row in this drain.
    for (std::uint32_t s = 0; s < n; ++s) {
      if (!ents.alive[s] || !ents.target[s]) continue;
      const auto& row = db->card(ents.card[s]).deprioritize_buff;
      if (!row) continue;
      const EntityId tg = *ents.target[s];
      const bool got = std::any_of(t.landings.begin(), t.landings.end(),
                                   [&](const auto& l) { return l.first == tg && l.second == *row; });
      if (got) {
        ents.target[s].reset();
        ents.target_locked[s] = false;
      }
    }
  }
  // Stuns: with the full-stop buffs, once per unit at its longest.
  for (const auto& [id, ms] : effects.stuns)
    if (effect_reaches(id.index, id.generation, false)) t.hold[id.index] = std::max(t.hold[id.index], ms);
  // land_stun runs once per slot with the longest time from both buffs and stuns, so several stuns
  // in one pass do not stack.
  for (std::uint32_t s = 0; s < n; ++s)
    if (t.hold[s] > 0) land_stun(s, t.hold[s]);

  // Knocks.
  for (const Knock& k : effects.knocks) {
    // Displacements to one slot add up: (10,0) and (5,5) give (15,5).
    if (const auto* d = std::get_if<KnockDisplacement>(&k)) {
      if (!effect_reaches(d->id.index, d->id.generation, false)) continue;
      t.moved[d->id.index] = Vec2::checked_add(t.moved[d->id.index], d->by);
      t.knock[d->id.index] = KnockState::Displaced;
      continue;
    }
    const auto& p = std::get<KnockPush>(k);
    const std::uint32_t s = p.id.index;
    if (!effect_reaches(s, p.id.generation, false)) continue;
    bool turn = false;
    // Under this calibration a push landing now undoes the victim's move of this tick, restoring
    // position, stomp clock and move ticks from the pass's scratch, and may hold the avoidance
    // offset for a turned step.
    if (p.now && calib.combo_pushback == ComboPushback::Client15535LadderArmedAtHit) {
      // The hit lands before the victim's move: its move of this tick is taken back.
      if (s < scratch.pre.size()) ents.pos[s] = scratch.pre[s];
      if (s < scratch.path_start_clocks.size()) {
        ents.stomp_clock[s] = scratch.path_start_clocks[s].first;
        ents.move_ticks[s] = scratch.path_start_clocks[s].second;
      }
      if (calib.combo_step_offset == ComboStepOffset::Client15535HeldOffset && s < scratch.path_start_offsets.size()) {
        ents.avoid_offset[s] = scratch.path_start_offsets[s];
        turn = true;
      }
    }
    // arm_ladder is told whether the slot was already displaced in this drain; only a push landing
    // now queues an immediate step.
    if (arm_ladder(s, p.src, p.strength, p.caster, t.knock[s] == KnockState::Displaced)) {
      t.knock[s] = KnockState::Armed;
      if (p.now) t.steps.emplace_back(s, turn);
    }
  }
  bool rebuild = false;
  for (std::uint32_t s = 0; s < n; ++s) {
    if (t.knock[s] == KnockState::None) continue;
    bool let_go = false;
    const AttackPhase phase = ents.attack_phase[s];
    // ResetAttackKeepTarget cancels any attack under way; the other settings cancel only a windup.
    const bool release = calib.knock_attack_reset == KnockAttackReset::ResetAttackKeepTarget
                             ? phase != AttackPhase::Idle
                             : phase == AttackPhase::Windup;
    if (release) {
      ents.attack_phase[s] = AttackPhase::Idle;
      ents.attack_ms[s] = 0;
      ents.target_locked[s] = false;
      let_go = true;
      if (calib.push_load_timer == PushLoadTimer::ResetToLoadTime && db != nullptr)
        ents.attack_load_ms[s] = std::max(db->card(ents.card[s]).load_time_ms, 0);
    }
    // Ground units keep one ladder ask each: an older ask for this id is dropped first, and it is
    // owed a path when its attack was released or its target is locked, it has no route, and it
    // has a target.
    if (calib.ladder_path_request == LadderPathRequest::Client15535OnRelease && !ents.flying[s]) {
      const EntityId id{s, ents.generation[s]};
      std::erase_if(ladder_asks, [&](const LadderAsk& a) { return std::get<0>(a) == id; });
      const bool owed = (let_go || ents.target_locked[s]) && ents.route[s].empty() && ents.target[s].has_value();
      ladder_asks.emplace_back(id, owed, ents.target[s]);
    }
    const bool displaced = t.knock[s] == KnockState::Displaced;
    if (displaced && calib.charge_reset_on_knockback) {
      ents.charged[s] = false;
      ents.charge_progress[s] = 0;
    }
    if (calib.knock_attack_reset == KnockAttackReset::ResetWindupClearTarget) {
      ents.target[s].reset();
      ents.target_locked[s] = false;
    }
    if (displaced) {
      // A non-positive knock duration moves the unit by the whole sum now; otherwise the sum joins
      // the remaining slide that step_knock_slides spends over knock_duration_ms.
      if (calib.knock_duration_ms <= 0) {
        ents.pos[s] = settled(s, Vec2::checked_add(ents.pos[s], t.moved[s]));
        rebuild = true;
      } else {
        ents.knock_rem[s] = Vec2::checked_add(ents.knock_rem[s], t.moved[s]);
        ents.knock_ms[s] = calib.knock_duration_ms;
      }
    }
  }
  // Immediate steps run after the per-slot resets, and the grid is rebuilt once for all moves.
  for (const auto& [s, turn] : t.steps) ladder_step_now(s, turn);
  if (rebuild || !t.steps.empty()) rebuild_grid();

  // Hooks.
  for (const auto& [victim, thrower, point] : effects.hooks) {
    // A hook lands only while its thrower is live and still aims at this victim; otherwise it is
    // dropped.
    if (!ents.is_live(thrower)) continue;
    const auto& on = ents.special_on[thrower.index];
    if (!on || *on != victim) continue;
    const bool pull_self = calib.hook_buildings == HookBuildings::ClientPullSelf;
    // An unreachable or unaffectable victim releases the thrower instead.
    if (!effect_reaches(victim.index, victim.generation, false) || !may_affect(pull_self, thrower.index, victim.index)) {
      release_hook(thrower.index);
    } else if (pull_self && ents.kind[victim.index] != EntityKind::Troop) {
      ents.hooked_by[thrower.index] = victim;  // the building holds its thrower, who is pulled to it
    } else {
      ents.hooked_by[victim.index] = thrower;
      if (calib.hook_landing == HookLanding::ClientHookPoint) {
        ents.pos[victim.index] = arena.held_inside(point);
        rebuild_grid();
      }
    }
  }
  // Enchants.
  for (const auto& [target, payload] : effects.enchants) {
    const std::uint32_t s = target.index;
    // A slot that already holds an enchant keeps it; later enchants for it in this drain are
    // skipped.
    if (!effect_reaches(s, target.generation, false) || ents.enchant[s] || db == nullptr) continue;
    const auto& block = db->card(payload.card).enchant;
    if (!block) continue;
    // finish stays -1 while the source lives; once the source is dead the enchant takes the
    // block's finish_ms, unless the calibration ends it at death.
    std::int32_t finish = -1;
    if (ents.is_live(payload.source)) {
      if (calib.enchant_buff_range_check == EnchantBuffRangeCheck::AtArrival) {
        const Vec2 a{ents.pos[s].x / 18, ents.pos[s].y / 18};
        const Vec2 b{ents.pos[payload.source.index].x / 18, ents.pos[payload.source.index].y / 18};
        const std::int64_t dx = std::int64_t{a.x} - b.x, dy = std::int64_t{a.y} - b.y;
        // Squared distance in native units against the radius: buff_radius 90 gives r 5, and dx 3,
        // dy 4 gives 25, which is not over 25, so it lands.
        const std::int64_t r = block->buff_radius / 18;
        if (dx * dx + dy * dy > r * r) continue;
      }
    } else {
      if (calib.enchant_instigator_death == EnchantInstigatorDeath::EndsAtDeath) continue;
      finish = block->finish_ms;
    }
    ents.enchant[s] = EnchantSlot{payload.source, payload.card, payload.level, 0, finish};
  }
  effects.clear();
}

}  // namespace kobrant

namespace kobrant {

// Each live slot with knock time left moves by the share of its remaining slide that one tick
// bears: rem (90,0) with 300 ms left and 100 ms ticks steps 30, then 30 with 200 ms left, then the
// last tick takes all that remains, so rounding never leaves a remainder.
void BattleState::step_knock_slides() {
  const std::int64_t t = calib.tick_ms;
  bool any = false;
  const std::size_t n = ents.slot_count();
  const auto alive = ents.alive.view(n);
  const auto knock_ms = ents.knock_ms.view(n);
  for (std::uint32_t s = 0; s < n; ++s) {
    const std::int32_t k = knock_ms[s];
    if (k < 1 || !alive[s]) continue;
    any = true;
    const Vec2 rem = ents.knock_rem[s];
    const Vec2 step = k <= t ? rem
                             : Vec2{checked_cast<std::int32_t>(std::int64_t{rem.x} * t / k),
                                    checked_cast<std::int32_t>(std::int64_t{rem.y} * t / k)};
    ents.pos[s] = settled(s, Vec2::checked_add(ents.pos[s], step));
    // The requested step is spent whatever settle allowed.
    ents.knock_rem[s] = Vec2::checked_sub(rem, step);
    ents.knock_ms[s] = checked_cast<std::int32_t>(k - t);
    // Once the time runs out any remainder is dropped along with the timer.
    if (ents.knock_ms[s] <= 0) {
      ents.knock_ms[s] = 0;
      ents.knock_rem[s] = Vec2{};
    }
  }
  // The grid is rebuilt once when any unit slid.
  if (any) rebuild_grid();
}

}  // namespace kobrant
