// The Attack phase: every attacking unit's cycle advances one tick, in slot order; on the tick
// a swing completes the attack goes to `fire`, and the attacker-side consequences follow.
#include <algorithm>
#include <limits>

#include "card/card_db.hpp"
#include "combat/combat.hpp"
#include "combat/hero_attack.hpp"
#include "combat/path_step.hpp"
#include "combat/row_marks.hpp"
#include "fixed/ticks.hpp"
#include "target/range_queries.hpp"
#include "target/targeting.hpp"

namespace kobrant {

namespace {

struct Cycle {
  AttackPhase phase = AttackPhase::Idle;
  std::int32_t ms = 0;
  std::int32_t load = 0;
  bool hit = false;
  bool charge_used = false;
};

std::int32_t credit_of(const Entities& ents, const CardDb& db, const Calib& calib, std::uint32_t s) {
  const std::int32_t t = calib.tick_ms;
  if (calib.hit_speed_buff == HitSpeedBuff::None) return t;
  std::int64_t up = 100;
  std::int64_t slow = 0;
  for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k) {
    const std::uint16_t id = ents.buff(s, k).id;
    if (id == 0 || std::size_t{id} - 1 >= db.buffs.size()) continue;
    const std::int32_t v = db.buffs[std::size_t{id} - 1].hit_speed_pct;
    if (v > 0) up = std::max<std::int64_t>(up, v);
    if (v < 0) slow = std::max<std::int64_t>(slow, -std::int64_t{v});
  }
  const std::int64_t c = checked_mul(checked_mul(up, std::int64_t{t}) / 100, std::clamp<std::int64_t>(100 - slow, 0, 100)) / 100;
  return checked_cast<std::int32_t>(c);
}

// A unit swinging at one target keeps counting its swings' progress for as long as the battle
// runs, far past what a save holds. Its readers see where it stands in its swing, whether it is past
// its first swing and how far a ramping attack has come: folded back by whole swings, to no less
// than the longest ramp, the clock reads the same to each.
std::int32_t kept_swing(std::int32_t p, std::int32_t hs, const CardDef& def) {
  if (p <= kClockLimit) [[likely]]
    return p;
  std::int64_t floor = hs;
  if (def.variable_damage)
    floor = std::max(floor, std::int64_t{def.variable_damage->time1_ms} + def.variable_damage->time2_ms);
  return folded_clock(p, hs, floor);
}

// Which attack a unit with two picks next: 1 for an evolved far shot when its target stands
// beyond the far-shot range, 1 for the melee one when its target stands close.
std::uint8_t select_attack(const Entities& ents, const Calib& calib, const CardDef& def, std::uint32_t s) {
  const auto& target = ents.target[s];
  const FarShotDef* far = def.evo && def.evo->far_shot ? &*def.evo->far_shot : nullptr;
  if (!target || !ents.is_live(*target) || (!far && !def.attack_select)) return 0;
  const std::uint32_t u = target->index;
  const auto within = [&](std::int32_t range) {
    std::int64_t r = range;
    if (calib.attack_select_range == AttackSelectRange::RangePlusBothRadii) r += ents.radius[s] + ents.radius[u];
    return dist2(ents.pos[s], ents.pos[u]) <= square64(r);
  };
  if (far) return within(far->range) ? 0 : 1;
  if (!within(def.attack_select->melee_range)) return 0;
  return def.attack_select->ground_only && ents.in_air(u) ? 0 : 1;
}

// A card that picks its attack at the swing's start or its hit: one with a melee pick and no far
// shot, or a far-shot form that picks as the melee pick does.
bool selects_by_moment(const CardDef& def, const Calib& calib) {
  if (def.evo && def.evo->far_shot) [[unlikely]]
    return calib.far_shot_select_moment == FarShotSelectMoment::AsAttackSelect;
  return def.attack_select.has_value();
}

// A far-shot form that picks when its swing's load starts: on the tick the progress within the
// swing first reaches the load's share of it.
bool load_starts(const CardDef& def, const Calib& calib, bool starts, AttackPhase phase, std::int32_t old_ms,
                 std::int32_t ms) {
  if (!def.evo || !def.evo->far_shot || phase == AttackPhase::Idle ||
      calib.far_shot_select_moment != FarShotSelectMoment::Client15535AtLoadStart)
    return false;
  const std::int32_t h = std::max(def.hit_speed_ms, 1);
  const std::int32_t load_from = h - std::clamp(def.load_time_ms, 0, h);
  const std::int32_t before = starts ? 0 : old_ms % h;
  return ms % h >= load_from && before < load_from;
}

// The reach of the selected attack: an evolved snipe's or spear throw's, else the card's.
std::int32_t entry_reach(const CardDef& def, std::uint8_t seq) {
  if (def.evo && seq == 1) [[unlikely]] {
    if (def.evo->snipe) return def.evo->snipe->reach;
    if (def.evo->spear) return def.evo->spear->max;
  }
  return def.range;
}

}  // namespace

void BattleState::phase_attack() { phase_attack_for(std::nullopt); }

// Flattened: the loop runs for every unit of every tick, and the checked steps, reach tests and
// lookups it would call keep it from holding its columns in registers.
[[gnu::flatten]] void BattleState::phase_attack_for(std::optional<std::span<const std::uint32_t>> slots) {
  const CardDb* cdb = combat_db();
  if (!cdb) return;
  const CardDb& db = *cdb;
  shot_target_mask(ents, projectiles, scratch.shot_mask);
  const std::int32_t t_ms = calib.tick_ms;
  const bool with_hit_speed = calib.full_stop_buff_is_stun == FullStopBuffIsStun::SpeedAndHitSpeedZero;
  const bool surface = calib.hide_rise_law == HideRiseLaw::Client16402SurfaceAttacking;
  const bool sequential = calib.tick_order == TickOrder::ClientSequentialStrike;
  // The arms the cycle reads at every slot, read once: the loop stores into columns, so the
  // compiler would otherwise load each of them again for every slot.
  const bool progress_credit = calib.attack_cycle == AttackCycle::ProgressCredit;
  const bool stands_while_held = calib.load_timer_target_loss == LoadTimerTargetLoss::Client15535StandsWhileHeld;
  const bool windup_refunded = calib.load_first_hit_leave == LoadFirstHitLeave::Client15535WindupRefunded;
  const bool charged_no_windup = calib.charged_hit_timing == ChargedHitTiming::FirstAttackPassNoWindup;
  const bool select_at_start = calib.attack_select_moment == AttackSelectMoment::AtSwingStart;
  const bool select_at_fire = calib.attack_select_moment == AttackSelectMoment::AtFire;
  const bool face_target = calib.attack_facing == AttackFacing::TowardTarget;
  const bool preserve_target = calib.preserve_target_if_hit_started;
  const bool preserve_all = calib.preserve_target_scope == PreserveTargetScope::AllAttackers;
  const bool hide_since_shot = calib.hide_delay_meaning == HideDelayMeaning::TimeSinceLastShot;
  const bool hook_on = calib.special_hook == SpecialHook::ClientHookDrag;
  const CardDb::Rows defs = db.rows();
  const std::span<const std::uint8_t> shot_mask = scratch.shot_mask;
  // The cycle reads and writes these columns at every slot: their lengths are checked once.
  const std::size_t n = ents.slot_count();
  const auto alive = ents.alive.view(n);
  const auto generation = ents.generation.view(n);
  const auto card = ents.card.view(n);
  const auto buffs = ents.buffs.view(n * kBuffSlotsPerUnit);
  const auto stun_ms = ents.stun_ms.view(n);
  const auto knock_ms = ents.knock_ms.view(n);
  const auto push_active = ents.push_active.view(n);
  const auto hooked_by = ents.hooked_by.view(n);
  const auto retarget_wait = ents.retarget_wait.view(n);
  const auto death_slide_radius = ents.death_slide_radius.view(n);
  const auto deploy_ms = ents.deploy_ms.view(n);
  const auto jumping = ents.jumping.view(n);
  const auto dash_state = ents.dash_state.view(n);
  const auto hide = ents.hide.view(n);
  const auto kind = ents.kind.view(n);
  const auto team = ents.team.view(n);
  const auto targets = ents.target.view(n);
  const auto pos = ents.pos.view(n);
  const auto radius = ents.radius.view(n);
  const auto route_goal = ents.route_goal.view(n);
  const auto charged = ents.charged.view(n);
  const auto attack_phase = ents.attack_phase.view(n);
  const auto attack_ms = ents.attack_ms.view(n);
  const auto attack_load_ms = ents.attack_load_ms.view(n);
  const auto load_hold = ents.load_hold.view(n);
  const auto facing = ents.facing.view(n);
  const auto target_locked = ents.target_locked.view(n);
  const auto attack_seq = ents.attack_seq.view(n);
  const auto reveal_from = ents.reveal_from.view(n);
  const auto hide_ms = ents.hide_ms.view(n);
  const auto live = [&](const std::optional<EntityId>& id) {
    return id && id->index < n && alive[id->index] && generation[id->index] == id->generation;
  };
  auto& aims = scratch.aims;
  if (aims.size() < n) aims.resize(n);
  auto& swings = scratch.swings;
  swings.clear();
  // Hero runs and hero forms are rare: a battle without them pays one test per unit, and keeps
  // no more than that flag beside the cycle's columns. A hero form counts when a unit of one
  // lives, not when the database merely holds one.
  const bool hero_parts = !chains.empty() || !spins.empty() || !lifts.empty() || !warps.runs.empty() ||
                          !hero_units.empty() || !warps.ramps.empty() || !quests.empty() || !warps.strikes.empty() ||
                          (live_row_marks(*this) & row_marks::kHeroForm);
  const bool staged = !evo.stages.empty();
  // Units fighting in place aim from and at the same points tick after tick: the slot keeps
  // the last two points and the facing they give, and works it out again only when one moves.
  const auto face = [&](std::uint32_t s, std::uint32_t t) {
    Aim& aim = aims[s];
    if (aim.from != pos[s] || aim.at != pos[t]) {
      aim.from = pos[s];
      aim.at = pos[t];
      Vec2 d{pos[t].x / 18 - pos[s].x / 18, pos[t].y / 18 - pos[s].y / 18};
      aim.none = d == Vec2{};
      if (!aim.none) move16402::normalize_to(d, 256);
      aim.facing = d;
    }
    if (!aim.none) facing[s] = aim.facing;
  };
  // The short cycle below is the full one's for a unit with nothing on it: no hero runs in the
  // battle, the credit a whole tick.
  const bool quick = progress_credit && !hero_parts && t_ms >= 1;

  for (std::uint32_t s = 0; s < n; ++s) {
    if (!alive[s] || (slots && !slot_listed(slots, s))) continue;
    const CardDef& def = defs[card[s]];
    const std::int32_t hs = def.hit_speed_ms;
    if (hs < 1) continue;

    // A unit without buffs is held only by a stun, and its credit is the whole tick.
    bool buffed = false;
    for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k) buffed = buffed || buffs[std::size_t{s} * kBuffSlotsPerUnit + k].id != 0;

    // A free unit with a row that picks no attack and hooks nothing, either mid-swing at a live
    // target past the first tick of its swing, or at rest with no live target: whether a target
    // is in reach does not matter, nothing starts and nothing is selected, so its cycle is its
    // clock's step (or its load timer's alone).
    if (quick && !buffed && !def.evo && !def.attack_select && !(hook_on && def.special)) {
      const std::int32_t old_ms = attack_ms[s];
      const bool has_target = live(targets[s]);
      const bool swinging = attack_phase[s] != AttackPhase::Idle && old_ms > 0 && has_target;
      const bool resting = attack_phase[s] == AttackPhase::Idle && old_ms == 0 && !has_target;
      const bool calm = (swinging || resting) && stun_ms[s] <= 0 && knock_ms[s] <= 0 && !push_active[s] &&
                        !hooked_by[s] && retarget_wait[s] <= 0 && death_slide_radius[s] <= 0 &&
                        !(s < shot_mask.size() && shot_mask[s]) && deploy_ms[s] == 0 && !jumping[s] &&
                        dash_state[s] != DashState::Dashing &&
                        (hide[s] == HideState::Up || (hide[s] == HideState::Rising && surface)) &&
                        kind[s] != EntityKind::KingTower && !(charged[s] && def.charge && charged_no_windup);
      const std::int32_t into = swinging ? old_ms % hs : 0;
      if (calm && (resting || into > t_ms)) {
        std::int32_t timer = std::max(checked_sub(attack_load_ms[s], t_ms), 0);
        if (load_hold[s] == 2) timer = attack_load_ms[s];
        const bool hit = swinging && std::int64_t{into} + t_ms >= hs;
        const std::int32_t p = swinging ? checked_add(old_ms, t_ms) : 0;
        if (load_hold[s] == 1) load_hold[s] = 2;
        attack_phase[s] = !swinging ? AttackPhase::Idle : hit ? AttackPhase::Cooldown : AttackPhase::Windup;
        if (swinging && face_target) face(s, targets[s]->index);
        attack_ms[s] = kept_swing(p, hs, def);
        attack_load_ms[s] = hit ? std::max(def.load_time_ms, 0) : timer;
        target_locked[s] = swinging && !hit && preserve_target && (preserve_all || def.projectile);
        if (hit) swings.push_back(Swing{s, false});
        continue;
      }
    }
    const bool held = buffed ? ents.held(db.buffs, s, with_hit_speed) : stun_ms[s] > 0;
    const bool blocked = held || knock_ms[s] > 0 || push_active[s] ||
                         hooked_by[s] || retarget_wait[s] > 0 || death_slide_radius[s] > 0 ||
                         (s < shot_mask.size() && shot_mask[s]);
    bool may_attack = !(deploy_ms[s] != 0 || blocked || jumping[s] || dash_state[s] == DashState::Dashing ||
                        hide[s] == HideState::Hidden || (hide[s] == HideState::Rising && !surface));
    // Dash chains, begun spins, lifts coming down and warps on their way hold their units out.
    if (hero_parts && may_attack && run_holds_attack(s)) [[unlikely]]
      may_attack = false;
    if (may_attack && kind[s] == EntityKind::KingTower) may_attack = king_active[side_index(team[s])];
    // A unit busy with its hook does nothing else this tick.
    if (hook_on && def.special && launch_hook(s, may_attack)) continue;
    // A casting hero whose ability keeps its target waits out its hold untouched.
    if (hero_parts && !may_attack && stun_ms[s] > 0 && casting_keeps_target(s, def)) [[unlikely]]
      continue;

    const auto& target = targets[s];
    const bool has_target = live(target);
    const std::uint32_t t = has_target ? target->index : 0;
    const auto reach_of = [&] { return entry_reach(def, attack_seq[s]); };
    const AttackPhase old_phase = attack_phase[s];
    const std::int32_t old_ms = attack_ms[s];
    Cycle cy{old_phase, old_ms, attack_load_ms[s]};

    if (progress_credit) {
      const std::int32_t credit = buffed ? credit_of(ents, db, calib, s) : t_ms;
      const std::int32_t l = std::max(def.load_time_ms, 0);
      std::int32_t timer = std::max(checked_sub(attack_load_ms[s], t_ms), 0);
      const bool stands =
          load_hold[s] == 2 ||
          (stands_while_held &&
           (held || ((knock_ms[s] > 0 || hooked_by[s]) && !push_active[s])));
      if (stands) timer = attack_load_ms[s];
      std::int32_t refund = timer;
      if (windup_refunded && def.load_first_hit &&
          old_ms >= 1 && old_ms <= hs - 1)
        refund = std::max(checked_sub(l, old_ms), 0);
      const auto idle = [&] { cy = Cycle{AttackPhase::Idle, 0, refund}; };
      if (credit < 1 || !may_attack) {
        cy.load = timer;
      } else if (!has_target) {
        idle();
      } else {
        const std::int32_t own = attack_own_radius(calib, def, route_goal[s].has_value(), radius[s]);
        const bool in_range = in_reach(calib, pos[s], reach_of(), own, pos[t], radius[t]);
        if (!in_range && old_ms % hs <= t_ms) {
          idle();
        } else {
          std::int32_t p = old_ms;
          bool done = false;
          cy.load = timer;
          if (charged[s] && def.charge && charged_no_windup) {
            p = checked_add(p, hs - p % hs);
            cy.charge_used = true;
          } else if (p == 0) {
            if (def.load_time_ms > hs) {
              if (timer > hs) {
                cy = Cycle{AttackPhase::Windup, 0, timer};
                done = true;
              } else {
                cy.load = 0;
                p = credit;
              }
            } else {
              p = checked_add(checked_sub(l, timer), credit);
              cy.load = l;
            }
          } else {
            p = checked_add(p, credit);
          }
          if (!done) {
            // The swing completes when the progress passes the next multiple of hs. Moving
            // forward from 0 or more, that is one remainder, not two quotients.
            cy.hit = old_ms >= 0 && p >= old_ms ? std::int64_t{old_ms % hs} + (std::int64_t{p} - old_ms) >= hs
                                                : p / hs > old_ms / hs;
            if (cy.hit) cy.load = l;
            cy.phase = cy.hit ? AttackPhase::Cooldown : AttackPhase::Windup;
            cy.ms = kept_swing(p, hs, def);
          }
        }
      }
    } else {
      const std::int32_t l = std::max(def.load_time_ms, 0);
      const std::int32_t c = std::max(hs - l, 0);
      const bool reach = has_target && in_reach(calib, pos[s], reach_of(), radius[s], pos[t], radius[t]);
      cy.load = 0;
      const auto windup_test = [&] {
        if (has_target && cy.ms >= l) {
          cy.hit = true;
          cy.phase = AttackPhase::Cooldown;
          cy.ms -= l;
        } else {
          cy.phase = AttackPhase::Windup;
        }
      };
      if (!may_attack) {
        cy.load = attack_load_ms[s];
      } else if (old_phase == AttackPhase::Cooldown) {
        cy.ms = checked_add(cy.ms, t_ms);
        if (cy.ms >= c) {
          if (reach) {
            cy.ms -= c;
            windup_test();
          } else {
            cy.phase = AttackPhase::Idle;
            cy.ms = 0;
          }
        }
      } else if (old_phase == AttackPhase::Windup) {
        if (!has_target) {
          cy.phase = AttackPhase::Idle;
          cy.ms = 0;
        } else {
          cy.ms = checked_add(cy.ms, t_ms);
          windup_test();
        }
      } else if (reach) {
        cy.ms = t_ms;
        windup_test();
      }
    }

    // After the cycle.
    if (load_hold[s] == 1) load_hold[s] = 2;
    const bool starts = old_phase == AttackPhase::Idle && cy.phase != AttackPhase::Idle;
    const bool selects = selects_by_moment(def, calib);
    if ((selects && ((select_at_start && starts) || (select_at_fire && cy.hit))) ||
        load_starts(def, calib, starts, cy.phase, old_ms, cy.ms))
      attack_seq[s] = select_attack(ents, calib, def, s);
    // A swing's start is where siege forms pick their entry and ramps keep their books, and
    // where an evolved stage counter's decay starts over.
    if (hero_parts && starts) [[unlikely]]
      on_attack_start(s);
    if (staged && starts) [[unlikely]]
      mark_stage(s);
    attack_phase[s] = cy.phase;
    if (face_target && cy.phase != AttackPhase::Idle && has_target) face(s, t);
    attack_ms[s] = cy.ms;
    attack_load_ms[s] = cy.load;
    if (!blocked)
      target_locked[s] = cy.phase == AttackPhase::Windup && preserve_target && (preserve_all || def.projectile);
    if (cy.hit) swings.push_back(Swing{s, cy.charge_used});
  }

  // The hits, in slot order. A hit reads nothing the cycles above write for other units, so
  // running them after every cycle is running each right after its own; the loop above stays
  // small enough to keep its columns in registers.
  for (const Swing& swing : swings) {
    const std::uint32_t s = swing.slot;
    const CardDef& def = defs[card[s]];
    const bool selects = selects_by_moment(def, calib);
    const EntityId tid = *targets[s];
    const std::uint32_t t = tid.index;
    const std::uint32_t reveal_before = reveal_from[s];  // an evolved ghost pair reads it
    if (def.invisible_when_idle) reveal_from[s] = checked_add(tick, 1u);
    if (hide_since_shot && def.hide) hide_ms[s] = def.hide->hide_time_ms;
    auto& extra = scratch.extra_targets;
    extra.clear();
    if (calib.multiple_targets == MultipleTargets::ClientBoltsPerTarget && def.multiple_targets - 1 >= 1 &&
        !def.projectile && def.area_damage_radius <= 0) {
      const std::size_t more = static_cast<std::size_t>(def.multiple_targets - 1);
      const TargetCtx ctx = TargetCtx::of(*this, db);
      auto& found = scratch.in_range;
      targets_in_range(ctx, s, t, s, found);
      std::sort(found.begin(), found.end());
      for (std::size_t i = 0; i < found.size() && i < more; ++i) extra.push_back(ents.id_of(std::get<2>(found[i])));
      while (def.all_targets_hit && extra.size() < more) extra.push_back(tid);
    }
    const bool melee_alt = def.attack_select && ents.attack_seq[s] == 1 &&
                           !(def.attack_select->ground_only && ents.in_air(t));
    const bool spear_throw = def.evo && def.evo->spear && ents.attack_seq[s] == 1;
    const bool shot = (def.projectile.has_value() && !melee_alt) || spear_throw;
    const std::size_t first_hit = dmg.hits.size();
    const std::size_t first_shot = projectiles.size();
    if (ents.enchant[s]) ents.enchant[s]->count = checked_add(ents.enchant[s]->count, 1u);
    // The victims list names this attack's splash alone: a cancelled splash leaves it empty.
    scratch.splash_victims.clear();
    CombatCtx fc{ents, grid, db, calib, dmg, effects, scratch.splash_victims, tick, projectiles};
    fire(fc, s, tid, extra, rng, client_rng);
    // The hero books of a hit, with an evolved form's between the quest and the warp strike.
    if (hero_parts) quest_hit(s, def);
    if (def.evo) evo_after_fire(s, tid, def, first_shot, reveal_before);
    if (hero_parts) {
      strike_and_ramp_hit(s, def, first_shot);
      on_attack_start(s);
    }
    // A decoy warp's power shot is spent with the hit that fired it.
    if (ents.attack_seq[s] == 1 && def.ability && std::holds_alternative<effect::DecoyWarp>(def.ability->effect))
      ents.attack_seq[s] = 0;
    if ((calib.attack_combo != AttackCombo::NotRead || calib.combo_pushback != ComboPushback::NotRead) && def.combo) {
      const std::uint32_t stages = std::max<std::uint8_t>(def.combo->len, 1);
      const std::uint32_t next = ents.combo_ix[s] % stages + 1;
      ents.combo_ix[s] = static_cast<std::uint8_t>(next == stages ? 0 : next);
    }
    if (calib.enchant_bonus_attacks == EnchantBonusAttacks::FirstThree && ents.enchant[s]) {
      const CardDef& by = db.card(ents.enchant[s]->card);
      const std::uint32_t count = ents.enchant[s]->count;
      if (by.enchant ? count >= by.enchant->period : count != 0) ents.enchant[s] = std::nullopt;
    }
    if (!shot) note_parry(s, first_hit);
    if (sequential) parry_pass();
    if (sequential && !shot) {
      // Direct strikes land at once; troops they leave below 1 hitpoint are noted for the
      // death pushes of the Reap phase.
      auto& struck = scratch.struck;
      struck.clear();
      for (std::size_t i = first_hit; i < dmg.hits.size(); ++i) {
        const EntityId v = dmg.hits[i].target;
        struck.emplace_back(v, ents.is_live(v) ? ents.hp[v.index] : 0);
      }
      land_hits_from(first_hit);
      for (const auto& [v, hp] : struck) {
        if (hp <= 0 || !ents.is_live(v) || ents.hp[v.index] >= 1 || ents.kind[v.index] != EntityKind::Troop) continue;
        const bool listed = std::any_of(scratch.strike_lethal.begin(), scratch.strike_lethal.end(),
                                        [&](const StrikeLethal& l) { return l.unit == v; });
        if (!listed) scratch.strike_lethal.push_back(StrikeLethal{v, ents.creation_seq[s]});
      }
      struck.clear();
    } else if (shot && calib.doomed_target_drop != DoomedTargetDrop::Keep) {
      ents.fired_at[s] = tid;
    }
    if (calib.preserve_target_scope == PreserveTargetScope::ProjectileAttackersOnly && shot) {
      if (!ents.is_live(tid)) {
        ents.launched_beyond[s] = false;
      } else if (calib.launch_beyond_position == LaunchBeyondPosition::Client15535AfterMove &&
                 is_crown_tower(ents.kind[s])) {
        ents.launched_beyond[s] = true;
      } else {
        ents.launched_beyond[s] = !in_reach(calib, ents.pos[s], def.range, ents.radius[s], ents.pos[t], ents.radius[t]);
      }
    }
    if (!def.projectile) reflect_melee_hit(s, tid);
    // An evolved ram keeps its charge through its hits: it rams on while charged.
    if ((swing.charge_used || calib.charge_reset_on_attack) && ents.charged[s] && !(def.evo && def.evo->ram)) {
      ents.charged[s] = false;
      ents.charge_progress[s] = 0;
    }
    if (def.kamikaze) {
      // Past 32 bits the blow is held at the most one holds: a shield takes only itself from any
      // blow at least its size, and with none the blow is the hitpoints alone.
      const auto whole = static_cast<std::int32_t>(std::min<std::int64_t>(
          std::int64_t{std::max(ents.hp[s], 0)} + std::max(ents.shield[s], 0), std::numeric_limits<std::int32_t>::max()));
      const std::size_t at = dmg.hits.size();
      dmg.hits.push_back(Hit{ents.id_of(s), whole, false, true});
      // An evolved kamikaze that ends itself leaves neither its death spawn nor its death blow.
      if (def.evo && def.evo->death_on_kill_only) {
        scratch.death_spawn_skip.push_back(ents.id_of(s));
        ents.death_damage[s] = 0;
      }
      if (sequential && calib.kamikaze_launch_pass != KamikazeLaunchPass::Buffered) {
        land_hits_from(at);
        scratch.launched.push_back(s);
      }
    }
    if (calib.kamikaze_time != KamikazeTime::NotTaken && ents.kamikaze_from[s] == 0 && def.kamikaze_time_ms > 0) {
      ents.kamikaze_from[s] = checked_add(tick, 1u);
      const std::int64_t drain = checked_mul(std::int64_t{ents.max_hp[s]}, std::int64_t{t_ms}) / std::max(def.kamikaze_time_ms, 1);
      dmg.hits.push_back(Hit{ents.id_of(s), checked_cast<std::int32_t>(std::max<std::int64_t>(drain, 1)), true, true});
    }
    if (calib.attack_pushback == AttackPushback::LadderAwayFromTarget) recoil(s, tid, def);
    if (selects && select_at_start) ents.attack_seq[s] = select_attack(ents, calib, def, s);
  }
  parry_pass();
}

// The attacker's own push away from what it struck: a ladder that ends its swing.
void BattleState::recoil(std::uint32_t s, EntityId target, const CardDef& def) {
  if (ents.is_live(target) && def.attack_pushback >= 18) {
    const Vec2 at = ents.pos[target.index];
    if (arm_ladder(s, Vec2{at.x / 18, at.y / 18}, def.attack_pushback / 18, ents.team[target.index], false)) {
      if (calib.ladder_path_request == LadderPathRequest::Client15535OnRelease && !ents.flying[s]) {
        const EntityId me = ents.id_of(s);
        std::erase_if(ladder_asks, [&](const LadderAsk& a) { return std::get<0>(a) == me; });
        ladder_asks.emplace_back(me, ents.route[s].empty(), target);
      }
      ents.attack_phase[s] = AttackPhase::Idle;
      ents.attack_ms[s] = 0;
      ents.target_locked[s] = false;
      ents.attack_load_ms[s] = std::max(def.load_time_ms, 0);
    }
  }
  // An evolved ram remembers whether its own recoil carries it, and under the replanned route
  // drops the route it charged along.
  const EntityId me = ents.id_of(s);
  for (RamState& ram : evo.rams) {
    if (ram.id != me) continue;
    ram.recoil = ents.push_active[s];
    if (calib.recoil_route == RecoilRoute::Client15535Replanned && ram.recoil) ents.route[s].clear();
  }
}

// The unit's stage record counts its decay from the current tick.
void BattleState::mark_stage(std::uint32_t s) {
  const EntityId me = ents.id_of(s);
  for (IdU32& stage : evo.stages)
    if (stage.first == me) {
      stage.second = tick;
      return;
    }
}

void BattleState::land_hits_from(std::size_t first) {
  const CardDb* cdb = combat_db();
  if (!cdb || first >= dmg.hits.size()) {
    if (first < dmg.hits.size()) dmg.hits.resize(first);
    return;
  }
  auto& landing = scratch.strike_hits;
  landing.assign(dmg.hits.begin() + static_cast<std::ptrdiff_t>(first), dmg.hits.end());
  dmg.hits.resize(first);
  // The struck units' first-hit buffs and shield blasts wait for the Resolve phase.
  const EvoStruck struck{scratch.strike_first_hits, scratch.strike_shield_breaks};
  const auto king = land_at_once(ents, *cdb, calib, landing, tick, &struck);
  for (std::size_t side = 0; side < 2; ++side)
    if (king[side] && !king_wake_ms[side]) king_wake_ms[side] = 0;
  landing.clear();
}

}  // namespace kobrant
