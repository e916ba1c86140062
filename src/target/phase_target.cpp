// The Target phase: every unit decides against an unchanged board, then the decisions are
// applied unit by unit in slot order. The Target wrapper of the tick sits around it.
#include <algorithm>

#include "card/card_db.hpp"
#include "combat/combat.hpp"
#include "target/hero_parts.hpp"
#include "target/targeting.hpp"

namespace kobrant {

namespace {

bool unit_named(const UnitNames& names, const std::string& unit) {
  return std::find(names.begin(), names.end(), unit) != names.end();
}

// The answer of one unit: its own decision chain over the start-of-phase board.
class Decider {
 public:
  // Every unit decided is one of the view's slots: the columns the first steps read are checked
  // once here.
  Decider(const TargetCtx& ctx, std::vector<std::uint32_t>& list)
      : ctx_(ctx), e_(ctx.ents), c_(ctx.calib), list_(list), deploy_ms_(e_.deploy_ms.view(ctx.slots)),
        stun_ms_(e_.stun_ms.view(ctx.slots)), knock_ms_(e_.knock_ms.view(ctx.slots)),
        push_active_(e_.push_active.view(ctx.slots)), slide_radius_(e_.death_slide_radius.view(ctx.slots)),
        hooked_by_(e_.hooked_by.view(ctx.slots)), target_(e_.target.view(ctx.slots)),
        resume_(e_.retarget_on_resume.view(ctx.slots)), launched_beyond_(e_.launched_beyond.view(ctx.slots)),
        preserve_locked_(c_.preserve_target_if_hit_started &&
                         c_.preserve_target_scope == PreserveTargetScope::AllAttackers),
        preserve_shooters_(c_.preserve_target_if_hit_started &&
                           c_.preserve_target_scope == PreserveTargetScope::ProjectileAttackersOnly) {}

  // The answer goes straight into d, the unit's fresh entry in the decision list.
  void decide(std::uint32_t u, const CardDef& def, TargetDecision& d) {
    d.slot = u;
    d.row = &def;
    const auto& target = target_[u];
    const bool target_live = ctx_.live(target);
    d.came_live = target_live;
    if (deploy_ms_[u] > 0) return;
    const HideState hide = ctx_.hide[u];
    if (hide == HideState::Hidden ||
        (hide == HideState::Rising && c_.hide_rise_law != HideRiseLaw::Client16402SurfaceAttacking)) {
      d.cancel = true;
      return;
    }
    const bool stunned = stun_ms_[u] > 0;
    const bool sliding = slide_radius_[u] >= 1;
    const bool knocked = knock_ms_[u] > 0 || push_active_[u];
    const bool hooked = hooked_by_[u].has_value();
    if (stunned || knocked || sliding || hooked) {
      if (!stunned && !sliding) {
        if (c_.knocked_target_hold == KnockedTargetHold::Client15535SightKeep && knocked && target_live &&
            !is_crown_tower(ctx_.kind[target->index])) {
          const std::uint32_t t = target->index;
          const std::int32_t reach = checked_add(sight_reach(ctx_, u, def, t), c_.range_extension_to_keep_target);
          if (!in_reach(c_, ctx_.pos[u], reach, ctx_.radius[u], ctx_.pos[t], ctx_.radius[t])) {
            d.target = scan(ctx_, u, list_);
            return;
          }
        }
        if (c_.knocked_lost_target == KnockedLostTarget::Client15535Rescans && knocked && !hooked && !target_live)
          return free_unit(u, def, target_live, d);
      }
      if (target_live) d.target = target;
      return;
    }
    return free_unit(u, def, target_live, d);
  }

 private:
  void free_unit(std::uint32_t u, const CardDef& def, bool target_live, TargetDecision& d) {
    if (ctx_.kind[u] == EntityKind::KingTower && !ctx_.king_active[side_index(ctx_.team[u])]) return;
    if (resume_[u]) {
      d.target = scan(ctx_, u, list_);
      d.resumed = true;
      return;
    }
    const auto& target = target_[u];
    if (!target) return rescan(u, d, std::nullopt);
    const std::uint32_t t = target->index;
    if (!target_live || !can_target_with(ctx_, u, def, t, [&] { return target_in_keep_reach(ctx_, u, t); })) {
      d.cancel = e_.target_locked[u] && !keeps_locked_target(ctx_, u, *target);
      return rescan(u, d, std::nullopt);
    }
    if (inside_minimum_range(ctx_, u, def, t)) {
      d.cancel = true;
      return rescan(u, d, std::nullopt);
    }
    if (keeps(u, t, def, d)) {
      d.target = target;
      return;
    }
    out_of_keep_reach(u, t, def, d);
  }

  // The chase rules of a unit whose live target left its keep reach; kept out of free_unit, which
  // every unit runs, as few units are ever here.
  [[gnu::noinline]] void out_of_keep_reach(std::uint32_t u, std::uint32_t t, const CardDef& def, TargetDecision& d) {
    const auto& target = target_[u];
    if (chase_pair(ctx_, u, t)) {
      const bool knocked_t = e_.knock_ms[t] > 0 || e_.push_active[t];
      if (c_.chase_drop_knocked == ChaseDropKnocked::ClientHoldsKnocked && knocked_t && in_sight(u, def, t)) {
        d.target = target;
        return;
      }
      if (e_.chase_inside[u] == target && past_chase_limit(ctx_, u, def, t) && walks_away(ctx_, u, t)) {
        d.target = scan_with(ctx_, u, list_, target, true);
        d.chase_drop = true;
        d.dropped = *target;
        return;
      }
    }
    std::optional<EntityId> held;
    if (c_.chase_drop_range == ChaseDropRange::ClientSightMinus1000 && !in_sight(u, def, t)) {
      const bool troop = ctx_.kind[u] == EntityKind::Troop;
      const bool past = past_chase_limit(ctx_, u, def, t) &&
                        (c_.chase_hold_past_limit == ChaseHoldPastLimit::InsideOnly || !troop);
      const bool not_walking = c_.chase_hold_scope == ChaseHoldScope::Client15535WalkersOnly &&
                               (!walking_now(e_, u) || e_.attack_ms[u] > 0);
      const bool slapped = c_.slap_flight_sight_hold == SlapFlightSightHold::Client15535LetGo && ctx_.slap_air.has(t);
      if (!past && !not_walking && !slapped) held = target;
    }
    return rescan(u, d, held);
  }

  bool in_sight(std::uint32_t u, const CardDef& def, std::uint32_t t) const {
    return in_reach(c_, ctx_.pos[u], sight_reach(ctx_, u, def, t), ctx_.radius[u], ctx_.pos[t], ctx_.radius[t]);
  }

  // The keep test; a locked unit out of its cancel reach also cancels its swing.
  bool keeps(std::uint32_t u, std::uint32_t t, const CardDef& def, TargetDecision& d) const {
    std::int32_t reach = checked_add(def.range, c_.range_extension_to_keep_target);
    // keep_own_radius, with the plain radius read through the view.
    const std::int32_t own = c_.walking_keep_reach == WalkingKeepReach::Client15535WalkingReach
                                 ? keep_own_radius(e_, c_, u, def)
                                 : ctx_.radius[u];
    if (preserve_locked_ && e_.target_locked[u]) {
      if (in_reach(c_, ctx_.pos[u], checked_add(def.range, cancel_hit_extension(e_, c_, u)), ctx_.radius[u], ctx_.pos[t],
                   ctx_.radius[t]))
        return true;
      d.cancel = true;
      return false;
    }
    if (preserve_shooters_ && def.projectile) {
      if (launched_beyond_[u]) {
        const bool tower_in_range = c_.launch_beyond_position == LaunchBeyondPosition::Client15535AfterMove &&
                                    is_crown_tower(ctx_.kind[u]) &&
                                    in_reach(c_, ctx_.pos[u], def.range, ctx_.radius[u], ctx_.pos[t], ctx_.radius[t]);
        if (!tower_in_range) return false;
      }
      reach = checked_add(def.range, holds_past_reach(e_, c_, u) ? 9000 : c_.range_extension_to_keep_target);
    }
    return in_reach(c_, ctx_.pos[u], reach, own, ctx_.pos[t], ctx_.radius[t]);
  }

  [[gnu::noinline]] void rescan(std::uint32_t u, TargetDecision& d, std::optional<EntityId> held) {
    d.target = scan(ctx_, u, list_);
    if (!d.target) d.target = held;
    return;
  }

  const TargetCtx& ctx_;
  const Entities& e_;
  const Calib& c_;
  std::vector<std::uint32_t>& list_;
  Column<std::int32_t>::View deploy_ms_;
  Column<std::int32_t>::View stun_ms_;
  Column<std::int32_t>::View knock_ms_;
  Column<bool>::View push_active_;
  Column<std::int32_t>::View slide_radius_;
  Column<std::optional<EntityId>>::View hooked_by_;
  Column<std::optional<EntityId>>::View target_;
  Column<bool>::View resume_;
  Column<bool>::View launched_beyond_;
  // The preserve-target scopes, read once.
  bool preserve_locked_;
  bool preserve_shooters_;
};

}  // namespace

void BattleState::phase_target() {
  scratch.walking_before.clear();
  scratch.pos_before.clear();
  const bool growing = calib.chase_drop_walking_away == ChaseDropWalkingAway::Client15535GrowingAway;
  if (growing) {
    for (std::uint32_t s = 0; s < ents.slot_count(); ++s) scratch.walking_before.push_back(walking_now(ents, s));
    for (std::uint32_t s = 0; s < ents.slot_count(); ++s) scratch.pos_before.push_back(ents.pos[s]);
  }
  if (calib.tick_order == TickOrder::ClientSequentialStrike) {
    phase_target_attack_sequential(std::nullopt, projectiles.size());
  } else {
    phase_target_with(std::nullopt, projectiles.size());
  }
  if (growing) {
    for (std::uint32_t s = 0; s < ents.slot_count(); ++s) {
      if (!ents.alive[s]) continue;
      ents.chase_last_pos[s] = scratch.pos_before[s];
      if (calib.chase_rescan_pass_over != ChaseRescanPassOver::DropTick)
        ents.chase_lane_walk[s] = scratch.walking_before[s] && !ents.target[s];
    }
  }
  scratch.walking_before.clear();
  scratch.pos_before.clear();
}

void BattleState::phase_target_with(std::optional<std::span<const std::uint32_t>> slots, std::size_t shot_count) {
  // A unit whose hitpoints crossed its row's threshold changes first and decides in its new row.
  if (calib.transform_timing == TransformTiming::OwnUpdate) health_triggers(slots);
  rebuild_grid();
  const CardDb* cdb = combat_db();
  if (!cdb) return;
  auto& list = scratch.candidates;
  if (!slots) {
    hide_pass(list);
    if (!evo.rings.empty()) ring_pass();
    if (!taunts.taunted.empty() || !taunts.areas.empty()) taunt_pass();
  }
  // Casting heroes decide as if free and keep their hold.
  std::vector<std::pair<std::uint32_t, std::int32_t>> casting;
  if (!hero_units.empty()) take_casting_holds(*this, casting);

  const bool doom = calib.doomed_target_drop != DoomedTargetDrop::Keep ||
                    calib.doomed_lane_tower != DoomedLaneTower::Standing;
  auto& doomed = scratch.doomed;
  doomed.clear();
  if (doom) {
    doomed_by_shots_in_flight(ents, projectiles, std::min(projectiles.size(), shot_count), calib,
                              calib.doomed_set_shots == DoomedSetShots::ClientHomingOnly ? cdb : nullptr, scratch.sums,
                              scratch.etas, doomed);
    if (calib.doomed_lane_tower != DoomedLaneTower::Standing) scratch.lane_doomed = doomed;
  }
  std::vector<std::uint8_t> slap_air;
  if (!slaps.runs.empty()) slap_air_mask(*this, slap_air);
  TargetCtx ctx = TargetCtx::of(*this, *cdb);
  ctx.doomed.bytes = doomed;
  ctx.slap_air.bytes = slap_air;
  if (calib.chase_drop_walking_away == ChaseDropWalkingAway::Client15535GrowingAway)
    ctx.chase_walked.bits = &scratch.walking_before;

  // Every unit of a whole pass decides against the same board: the enemies its scans walk are
  // gathered once per side, on the side's first scan.
  SightFoes foes;
  if (!slots) ctx.foes = &foes;

  auto& decisions = scratch.decisions;
  decisions.clear();
  Decider decider(ctx, list);
  // Nothing below changes the list, so its bounds are read once.
  const std::span<const EntityId> switched = scratch.switched;
  const bool runs = !chains.empty() || !spins.empty() || !warps.runs.empty() || !evo.snipers.empty();
  for (std::uint32_t s = 0; s < ctx.slots; ++s) {
    if (!ctx.alive[s] || (slots && !slot_listed(slots, s))) continue;
    const CardDef& def = ctx.def(s);
    if (def.hit_speed_ms <= 0) continue;
    // A unit whose target a transform reset this tick makes no decision in it, nor one whose
    // chain, spin or warp run, or whose sniper's aim, holds its target.
    if (!switched.empty() && std::find(switched.begin(), switched.end(), ents.id_of(s)) != switched.end()) continue;
    if (runs && run_decides_target(*this, s)) continue;
    decider.decide(s, def, decisions.emplace_back());
  }
  ctx.foes = nullptr;
  if (!taunts.taunted.empty()) taunt_override(*this, ctx, decisions);
  put_casting_holds(*this, casting);

  shot_target_mask(ents, projectiles, scratch.shot_mask);
  const bool sequential = calib.tick_order == TickOrder::ClientSequentialStrike;
  const auto live = [&](const std::optional<EntityId>& id) {
    return ctx.live(id) && (!sequential || ctx.hp[id->index] > 0);
  };
  const bool with_hit_speed = calib.full_stop_buff_is_stun == FullStopBuffIsStun::SpeedAndHitSpeedZero;
  // Only the deciding units' own cells are written below, and nothing is created or removed:
  // their columns are checked once here.
  const auto attack_load_ms_of = ents.attack_load_ms.view(ctx.slots);
  const auto attack_ms_of = ents.attack_ms.view(ctx.slots);
  const auto attack_phase_of = ents.attack_phase.view(ctx.slots);
  const auto charge_progress_of = ents.charge_progress.view(ctx.slots);
  const auto charged_of = ents.charged.view(ctx.slots);
  const auto chase_dropped_of = ents.chase_dropped.view(ctx.slots);
  const auto chase_inside_of = ents.chase_inside.view(ctx.slots);
  const auto fired_at_of = ents.fired_at.view(ctx.slots);
  const auto launched_beyond_of = ents.launched_beyond.view(ctx.slots);
  const auto load_hold_of = ents.load_hold.view(ctx.slots);
  const auto retarget_on_resume_of = ents.retarget_on_resume.view(ctx.slots);
  const auto retarget_wait_of = ents.retarget_wait.view(ctx.slots);
  const auto route_goal_of = ents.route_goal.view(ctx.slots);
  const auto target_of = ents.target.view(ctx.slots);
  const auto target_doomed_of = ents.target_doomed.view(ctx.slots);
  const auto target_locked_of = ents.target_locked.view(ctx.slots);
  const std::int32_t wait = std::max(calib.post_kill_wait_ticks, 1) - 1;
  const bool finish = calib.post_kill_wait == PostKillWait::AttackFinish;
  auto& lethal = scratch.sums;
  if (finish) {
    lethal.assign(ents.slot_count(), 0);
    const std::size_t n = std::min(projectiles.size(), shot_count);
    for (std::size_t i = 0; i < n; ++i) {
      const Projectile& p = projectiles[i];
      if (!p.firer_card || !cdb->card(*p.firer_card).projectile_homing || !ents.is_live(p.target)) continue;
      const std::int32_t extra = is_crown_tower(ents.kind[p.target.index]) ? p.bonus_crown : p.bonus;
      auto& sum = lethal[p.target.index];
      sum = checked_add(sum, checked_add(std::int64_t{p.damage}, std::int64_t{extra}));
    }
  }
  // The per-slot lists the loop reads, with their bounds read once.
  const std::span<const std::int32_t> turn_hp = scratch.turn_hp;
  const std::span<const std::int64_t> lethal_sums = lethal;
  const std::span<const std::uint8_t> shot_mask = scratch.shot_mask;
  // Most targets have no shot on its way: the sum is tested before the hitpoints are read.
  const auto lethal_at = [&] [[gnu::always_inline]] (std::uint32_t t) {
    const std::int64_t sum = lethal_sums[t];
    return sum >= 1 && sum >= (t < turn_hp.size() ? turn_hp[t] : ctx.hp[t]);
  };
  // The steps the rules below share, made once for the loop rather than per unit.
  const auto reset_swing = [&](std::uint32_t u) {
    attack_phase_of[u] = AttackPhase::Idle;
    attack_ms_of[u] = 0;
  };
  // The holder's own radius in the attack reach of the wait rules: a unit holding a route goal
  // walks, whatever the attack cycle.
  const auto own_radius = [&](std::uint32_t u, const CardDef& def) {
    return walking_own_radius(calib, def, route_goal_of[u].has_value(), ctx.radius[u]);
  };
  // The wait rules' attack reach is range plus both radii, whatever the radius rules of in_reach.
  const auto within = [&](std::uint32_t u, std::uint32_t t, std::int32_t reach, std::int32_t own) {
    const std::int64_t r = std::int64_t{reach} + ctx.radius[t] + own;
    return dist2(ctx.pos[u], ctx.pos[t]) <= square64(r);
  };
  const auto named = [&](const CardDef& def) { return unit_named(calib.post_kill_wait_units, def.unit_name); };
  const auto finish_exempt = [&](std::uint32_t u, const CardDef& def) {
    return def.override_attack_finish || attack_ms_of[u] == 0 ||
           unit_named(calib.post_kill_wait_override_units, def.unit_name);
  };
  const auto start_wait = [&](std::uint32_t u) {
    retarget_wait_of[u] = checked_cast<std::int16_t>(wait);
    target_of[u] = std::nullopt;
    target_locked_of[u] = false;
    return wait == 0;
  };
  const auto cancel_swing = [&](std::uint32_t u, const CardDef& def) {
    const std::int32_t ms = attack_ms_of[u];
    if (def.load_first_hit && calib.load_first_hit_leave == LoadFirstHitLeave::Client15535WindupRefunded && 0 < ms &&
        ms < def.hit_speed_ms)
      attack_load_ms_of[u] = checked_add(std::max(checked_sub(std::max(def.load_time_ms, 0), ms), 0), calib.tick_ms);
    reset_swing(u);
    target_locked_of[u] = false;
  };

  // The post-kill wait rules; false when the unit's decision is not applied this tick.
  const auto wait_rules = [&] [[gnu::noinline]] (std::uint32_t u, const CardDef& def, const TargetDecision& d,
                                                 bool held_live) {
    bool apply = true;
    const std::int16_t left = retarget_wait_of[u];
    if (calib.retarget_wait_while_held == RetargetWaitWhileHeld::ClientPaused && left > 0 &&
        ents.held(cdb->buffs, u, with_hit_speed)) {
      target_of[u] = std::nullopt;
      return false;
    }
    const auto& cur = target_of[u];
    bool decided = false;
    if (calib.retarget_wait_reach_loss != RetargetWaitReachLoss::KillOnly && left == 0 && !d.resumed &&
        attack_phase_of[u] != AttackPhase::Idle && held_live) {
      const std::uint32_t t = cur->index;
      const RetargetWaitReachLoss arm = calib.retarget_wait_reach_loss;
      const bool exempt = (arm == RetargetWaitReachLoss::Client15535AfterReachLossCombo && def.combo) ||
                          (arm == RetargetWaitReachLoss::Client15535AfterReachLossVariableRows &&
                           (def.combo || def.variable_damage));
      const bool in_scope = def.variable_damage || (arm != RetargetWaitReachLoss::ClientAfterReachLoss && def.combo);
      bool starts = false;
      if (in_scope) {
        const std::int32_t own = own_radius(u, def);
        starts = !within(u, t, def.range, own);
        if (starts && d.target == cur) {
          starts = exempt && (arm != RetargetWaitReachLoss::Client15535AfterReachLossVariableRows ||
                              !within(u, t, checked_add(def.range, calib.range_extension_to_keep_target), own));
        }
      }
      if (starts && !exempt && live(d.target) && within(u, d.target->index, def.range, own_radius(u, def)))
        starts = false;
      if (starts && calib.post_kill_wait == PostKillWait::MeasuredList) starts = named(def);
      if (starts && finish) starts = !finish_exempt(u, def);
      if (starts) {
        apply = start_wait(u);
        reset_swing(u);
        decided = true;
      }
    }
    if (!decided && left > 0) {
      retarget_wait_of[u] = static_cast<std::int16_t>(left - 1);
      if (left - 1 == 1) reset_swing(u);
      apply = left - 1 == 0;
      if (!apply) target_of[u] = std::nullopt;
      decided = true;
    }
    if (!decided && target_of[u]) {
      const EntityId t = *target_of[u];
      bool killed = !held_live;
      if (killed && sequential && calib.pass_kill_chase == PassKillChase::Client15535ChaserReadsPass &&
          ctx.live(t) && !within(u, t.index, def.range, own_radius(u, def)))
        killed = false;
      if (killed) {
        bool waits = true;
        if (calib.post_kill_wait == PostKillWait::MeasuredList) waits = named(def);
        if (finish) {
          const bool load_skip = def.load_first_hit &&
                                 calib.load_first_hit_kill_wait == LoadFirstHitKillWait::Client15535Skipped;
          waits = !(load_skip || (def.projectile && target_doomed_of[u]) || finish_exempt(u, def));
        }
        if (waits) apply = start_wait(u);
      }
    }
    return apply;
  };

  // The switch rules: a unit that changes, loses or regains its target. Out of the loop's body,
  // which every unit runs, as most units keep their target.
  const auto switch_target = [&] [[gnu::noinline]] (std::uint32_t u, const CardDef& def, const TargetDecision& d,
                                                     const std::optional<EntityId> old, bool held_live) {
    const std::optional<EntityId>& next = d.target;
    const std::int32_t hs = def.hit_speed_ms;
    const bool changed = !next || next != old;
    const bool old_dead = !old || !held_live;
    const bool old_live = !old_dead;
    if (calib.load_timer_target_loss == LoadTimerTargetLoss::Client15535StandsAfterWalkLoss) {
      if (!next && old && attack_phase_of[u] == AttackPhase::Idle) load_hold_of[u] = 1;
      if (next && next != old) load_hold_of[u] = 0;
    }
    if (calib.charge_reset_on_retarget && old_live && next && next != old) {
      charged_of[u] = false;
      charge_progress_of[u] = 0;
    }
    if (d.resumed) retarget_on_resume_of[u] = false;

    // Nothing is created or removed in this loop: whether the decision names a live unit is
    // read once.
    const bool next_live = ctx.live(next);
    // Only a switch, a dead old target or a resume reads the reach: a unit that keeps its target
    // does not measure it.
    const bool reach_read = (next && (old_dead || next != old)) || d.resumed;
    const bool next_in_reach =
        reach_read && next_live && (!sequential || ctx.hp[next->index] > 0) &&
        in_reach(calib, ctx.pos[u], def.range, ctx.radius[u], ctx.pos[next->index], ctx.radius[next->index]);
    const bool corpse = old_dead && next && (next_in_reach || calib.corpse_switch_reach == CorpseSwitchReach::KeepsAny);
    const bool switch_in_reach = calib.retarget_progress == RetargetProgress::KeepWhenDeadOrInReach && old_live &&
                                 next && next != old && next_in_reach;
    const bool carry = d.resumed && calib.resume_retarget_windup == ResumeRetargetWindup::Carry && !d.cancel &&
                       next_in_reach;
    const AttackPhase phase = attack_phase_of[u];
    bool cancel = false;
    if (!(corpse && calib.retarget_progress != RetargetProgress::ResetAlways)) {
      if (d.cancel) {
        cancel = !(calib.lost_target_swing == LostTargetSwing::Client15535RunsOnInReach && switch_in_reach);
      } else if (changed && phase == AttackPhase::Windup) {
        cancel = !carry && !switch_in_reach;
      } else if (changed) {
        cancel = !switch_in_reach && old_dead && next && !next_in_reach &&
                 calib.corpse_switch_reach == CorpseSwitchReach::ClientInReachOnly && phase == AttackPhase::Cooldown &&
                 calib.attack_cycle == AttackCycle::ProgressCredit && hs >= 1 && !carry &&
                 calib.tick_ms < attack_ms_of[u] % hs;
      }
    }
    if (cancel) cancel_swing(u, def);

    if (changed) fired_at_of[u] = std::nullopt;
    launched_beyond_of[u] = false;
    target_of[u] = next;
    if (d.chase_drop) {
      chase_dropped_of[u] = d.dropped;
    } else if (next && chase_dropped_of[u] == next) {
      chase_dropped_of[u] = std::nullopt;
    }
    chase_inside_of[u] = std::nullopt;
    if (next_live && chase_pair(ctx, u, next->index) &&
        !past_chase_limit(ctx, u, def, next->index))
      chase_inside_of[u] = next;
    if (finish && next_live) target_doomed_of[u] = lethal_at(next->index);
  };

  const bool wait_rule = calib.post_kill_wait != PostKillWait::None;
  for (const TargetDecision& d : decisions) {
    const std::uint32_t u = d.slot;
    // Nothing changed the unit's target since it decided: its liveness then is its liveness now.
    const bool came_live = d.came_live;
    // Whether the shots in flight kill the target the unit comes in with. Each iteration writes
    // only its own unit's cells, so this is the value every unit had before the first one applied.
    if (finish && came_live) target_doomed_of[u] = lethal_at(target_of[u]->index);
    const CardDef& def = *d.row;
    // Whether the unit's target as it comes in is live: the iteration only clears it, so every
    // test of the target below reads this.
    const bool held_live = came_live && (!sequential || ctx.hp[target_of[u]->index] > 0);
    if (u < shot_mask.size() && shot_mask[u]) {
      if (!held_live) target_of[u] = std::nullopt;
      continue;
    }
    // A unit with no wait running meets none of the wait rules when it holds no target, or holds a
    // live one and its row is outside the reach-loss rule.
    if (wait_rule &&
        !(retarget_wait_of[u] == 0 && (!target_of[u] || (held_live && !def.variable_damage && !def.combo))) &&
        !wait_rules(u, def, d, held_live))
      continue;

    const std::optional<EntityId> old = target_of[u];
    const std::optional<EntityId>& next = d.target;
    // A unit that keeps the live target it came in with meets none of the switch rules below.
    if (old && next == old && held_live && !d.cancel && !d.resumed && !d.chase_drop) {
      const std::uint32_t t = next->index;
      launched_beyond_of[u] = false;
      auto& dropped = chase_dropped_of[u];
      if (dropped && *dropped == *next) dropped = std::nullopt;
      const bool inside = chase_pair(ctx, u, t) && !past_chase_limit(ctx, u, def, t);
      chase_inside_of[u] = inside ? next : std::nullopt;
      // target_doomed already holds the answer for this target, written at the top.
      continue;
    }
    if (!old && !next && !d.cancel && !d.resumed && !d.chase_drop) {
      // No target before and none now, as for an idle tower: no switch rule applies, and only a
      // swing in its windup is let go.
      if (attack_phase_of[u] == AttackPhase::Windup) cancel_swing(u, def);
      fired_at_of[u] = std::nullopt;
      launched_beyond_of[u] = false;
      chase_inside_of[u] = std::nullopt;
      continue;
    }
    switch_target(u, def, d, old, held_live);
  }
  // Casting heroes get their hold back here once hero abilities run.
  decisions.clear();
  list.clear();
}

}  // namespace kobrant
