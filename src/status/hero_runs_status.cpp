// The Status-phase runs of hero abilities: each pass takes its list out, steps every run at
// fixed tick offsets from the tick it was made, and puts back the runs that stay, in order.
#include <algorithm>
#include <limits>
#include <utility>

#include "status/hero_runs.hpp"
#include "status/status_cards.hpp"

namespace kobrant {

namespace hero_runs {

// Divides by the tick length, clamped to at least 1 ms, truncating toward zero. For example, 250
// ms at 100 ms ticks is 2 ticks, and 99 ms is 0.
std::int64_t ticks_of(const BattleState& st, std::int32_t ms) { return ms / std::max(st.calib.tick_ms, 1); }

const AbilityEffect* ability_of(const BattleState& st, std::uint16_t row) {
  // A card with no full definition, or one without an ability, yields null, and the pass reading
  // it ends its run.
  const CardDef* def = full_def(st, row);
  return def != nullptr && def->ability ? &def->ability->effect : nullptr;
}

void stun_hold(BattleState& st, std::uint32_t slot, std::int32_t ms) {
  // Only lengthens a stun and never shortens it. None of the retarget, attack-reset or charge side
  // effects that land_stun applies happen here.
  st.ents.stun_ms[slot] = std::max(st.ents.stun_ms[slot], ms);
}

void self_buff(BattleState& st, std::uint32_t slot, const BuffApply& buff) {
  // The hit carries only target, buff row and time, so first pulse, pulse amount and source keep
  // their defaults. apply_buff's full-stop answer is dropped, so no stun follows from it.
  BuffHit hit;
  hit.target = st.ents.id_of(slot);
  hit.buff = buff.buff;
  hit.time_ms = buff.time_ms;
  st.apply_buff(slot, hit);
}

}  // namespace hero_runs

using hero_runs::ability_of;
using hero_runs::effect_of;
using hero_runs::stun_hold;

// Each lift counts from the tick it fired. It switches to the lifted unit after the transition and
// back to the ground form transition_ms before total_ms. It ends at total_ms, with flying then
// taken from the current card's flying height.
void BattleState::lift_pass() {
  if (lifts.empty()) return;
  const std::int64_t now = tick;
  std::erase_if(lifts, [&](const LiftRun& run) {
    if (!ents.is_live(run.id)) return true;
    const auto* lift = effect_of<effect::GroundToAir>(*this, run.ground);
    if (lift == nullptr) return true;
    const std::uint32_t s = run.id.index;
    const std::int64_t a = run.fired;
    // For example, transition 500 ms and total 2000 ms at 100 ms ticks rebind to the lifted unit
    // at fired+5 and back at fired+15, and end at fired+20. Each rebind matches a single exact
    // tick only.
    if (now == a + hero_runs::ticks_of(*this, lift->transition_ms)) rebind_unit(s, lift->unit, false);
    if (now == a + hero_runs::ticks_of(*this, checked_sub(lift->total_ms, lift->transition_ms))) {
      rebind_unit(s, run.ground, false);
      // flying is forced on after rebinding back, for the remaining ticks of the run.
      ents.flying[s] = true;
    }
    if (now < a + hero_runs::ticks_of(*this, lift->total_ms)) return false;
    ents.flying[s] = db().card(ents.card[s]).flying_height > 0;
    return true;
  });
}

void BattleState::quest_pass() {
  if (quests.empty()) return;
  const std::int32_t t = std::max(calib.tick_ms, 1);
  // A quest run is kept while its unit lives and the card still has a LevelUp effect. A stopped
  // run is held but no longer counts.
  std::erase_if(quests, [&](QuestRun& run) {
    if (!ents.is_live(run.id)) return true;
    const auto* level_up = effect_of<effect::LevelUp>(*this, ents.card[run.id.index]);
    if (level_up == nullptr) return true;
    if (run.stopped) return false;
    if (tick < run.born) internal_failure("a quest run born after the current tick");
    // e is the milliseconds elapsed since the run was born, in whole ticks. The failure above
    // keeps it from going negative.
    const std::int64_t e = std::int64_t{tick - run.born} * t;
    const QuestDef& quest = level_up->quest;
    // Even before the start delay, a fill already at the interval steps up. After the delay, each
    // tick adds one tick's length first.
    bool step_up = run.filled_ms >= quest.interval_ms;
    if (e > quest.start_delay_ms) {
      const std::int32_t f = checked_add(run.filled_ms, t);
      // For example, with a 1000 ms interval and 100 ms ticks, a fill of 900 plus 100 reaches 1000
      // and steps up. The fill restarts at 0, so time past the interval is not carried over.
      step_up = f >= quest.interval_ms;
      if (!step_up) run.filled_ms = f;
    }
    if (step_up) {
      run.resets = checked_add(run.resets, 1);
      run.stopped = run.resets >= quest.max_resets;
      run.filled_ms = 0;
      // The stack grows by one per step but stops at the last index of the level list. The run
      // stops once resets reach max_resets.
      const auto top = static_cast<std::int32_t>(level_up->levels.size()) - 1;
      run.stack = std::min(checked_add(run.stack, 1), top);
    }
    return false;
  });
}

void BattleState::magic_pass() {
  if (warps.magic.empty()) return;
  const std::int64_t now = tick;
  const auto in_ticks = [&](std::int32_t ms) { return hero_runs::ticks_of(*this, ms); };
  std::erase_if(warps.magic, [&](const MagicRun& run) {
    const AbilityEffect* ability = ability_of(*this, run.card);
    const std::int64_t made = run.made;
    // A WarpBack run ends when its hero is gone or the tick passes made plus the warp delay. It
    // does nothing else here.
    if (const auto* back = ability != nullptr ? std::get_if<effect::WarpBack>(ability) : nullptr) {
      return !ents.is_live(run.id) || now > made + in_ticks(back->warp_delay_ms);
    }
    const auto* decoy = ability != nullptr ? std::get_if<effect::DecoyWarp>(ability) : nullptr;
    if (decoy == nullptr) return true;
    // The decoys are looked after to their end even when the hero is gone: the run is what
    // takes them down.
    if (ents.is_live(run.id)) {
      const std::uint32_t s = run.id.index;
      // The hero's own buff and its attack_seq change each fire in one exact tick. attack_seq is
      // cleared only if it is still 1 then.
      if (now == made + in_ticks(decoy->buff_delay_ms)) hero_runs::self_buff(*this, s, decoy->buff);
      if (now == made + in_ticks(decoy->power_ms) && ents.attack_seq[s] == 1) ents.attack_seq[s] = 0;
    }
    // Decoys get their stay buff in the tick after the run was made, lasting the decoy life. They
    // get a lethal hit in the tick the decoy life runs out.
    const bool stay = now == made + 1;
    const bool end = now == made + in_ticks(decoy->decoy_life_ms);
    if (stay || end) {
      for (std::uint32_t s = 0; s < ents.slot_count(); ++s) {
        // Decoys are found by card, team and a spawn tick equal to the run's made tick. Only
        // decoys created in that same tick are looked after.
        if (!ents.alive[s] || ents.card[s] != decoy->decoy || ents.team[s] != run.team ||
            ents.spawn_tick[s] != run.made) {
          continue;
        }
        if (stay) hero_runs::self_buff(*this, s, BuffApply{decoy->stay, decoy->decoy_life_ms});
        if (end) dmg.hits.push_back(Hit{ents.id_of(s), lethal_amount(ents.shield[s], ents.hp[s]), false, true});
      }
    }
    // The run lasts until the latest of power, decoy life and warp delay has passed, so a long
    // warp delay keeps it alive after the decoys are gone.
    const std::int64_t last = std::max({made + in_ticks(decoy->power_ms), made + in_ticks(decoy->decoy_life_ms),
                                        made + in_ticks(decoy->warp_delay_ms)});
    return now > last;
  });
}

void BattleState::siege_pass() {
  if (warps.sieges.empty()) return;
  const std::int64_t now = tick;
  std::erase_if(warps.sieges, [&](const SiegeRun& run) {
    if (!ents.is_live(run.id)) return true;
    const auto* siege = effect_of<effect::Siege>(*this, run.form);
    if (siege == nullptr) return true;
    const std::uint32_t s = run.id.index;
    const std::int64_t r = std::int64_t{run.made} + hero_runs::ticks_of(*this, siege->reset_target_ms);
    const std::int64_t e = std::int64_t{run.made} + hero_runs::ticks_of(*this, siege->buff.time_ms);
    // The target is cleared once at the reset tick and again in every tick from the buff's end, so
    // the unit cannot keep its lock into the rebind.
    if (now == r || now >= e) {
      ents.target[s].reset();
      ents.target_locked[s] = false;
    }
    if (now == r && calib.siege_reset_hold == SiegeResetHold::Client15535TwoTickHold) {
      // The hold lasts three tick lengths, 300 ms at 100 ms ticks. It only extends a shorter stun.
      stun_hold(*this, s, checked_mul(3, std::max(calib.tick_ms, 1)));
    }
    if (now < e) return false;
    // At the buff's end the unit is rebound to the run's form with its attack sequence cleared,
    // and the run ends.
    rebind_unit(s, run.form, false);
    ents.attack_seq[s] = 0;
    return true;
  });
}

void BattleState::lane_pass() {
  if (warps.lanes.empty()) return;
  std::erase_if(warps.lanes, [&](const LaneRun& run) {
    if (!ents.is_live(run.id)) return true;
    // A switch acts from the tick after the press made it.
    if (run.made >= tick) return false;
    const std::uint32_t s = run.id.index;
    const Vec2 p = ents.pos[s];
    // The tunnel destination mirrors x across the arena width at the same y. For example, x 5000
    // on an 18000-wide arena goes to 13000. Target, swing and route are cleared so nothing of the
    // old lane carries over.
    ents.tunnel_dest[s] = Vec2{checked_sub(arena.width, p.x), p.y};
    ents.target[s].reset();
    ents.target_locked[s] = false;
    ents.attack_phase[s] = AttackPhase::Idle;
    ents.attack_ms[s] = 0;
    ents.route[s].clear();
    ents.route_goal[s].reset();
    // The run acts once and is dropped.
    return true;
  });
}

void BattleState::ramp_pass() {
  if (warps.ramps.empty()) return;
  const CardDb& cards_db = db();
  std::erase_if(warps.ramps, [&](RampRun& run) {
    if (!ents.is_live(run.id)) return true;
    const std::uint32_t s = run.id.index;
    const CardDef& def = cards_db.card(ents.card[s]);
    if (!def.ramp) return true;
    // Under the own-walk arm the Move phase ran the grace down already (ramp_grace_walk).
    if (calib.ramp_grace_move == RampGraceMove::PointChanged && ents.pos[s] != run.at)
      run.grace_ms = std::max(checked_sub(run.grace_ms, calib.tick_ms), 0);
    // The ramp is lost when the unit is stunned, when its grace has run out while it holds a
    // count, or, below, when any carried buff stops its hit speed fully.
    bool lose = ents.stun_ms[s] > 0 || (run.grace_ms == 0 && run.count > 0);
    if (!lose) {
      for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k) {
        const BuffSlot& slot = ents.buff(s, k);
        // Ids past the buff table are skipped rather than failed.
        if (slot.id == 0 || slot.id - 1u >= cards_db.buffs.size()) continue;
        lose |= cards_db.buffs[slot.id - 1u].hit_speed_pct <= -100;
      }
    }
    if (lose) {
      // Losing clears only the ramp levels' own buffs and the count. The run itself stays as long
      // as the unit lives and its card has a ramp.
      drop_buffs(ents, s, def.ramp->levels);
      run.count = 0;
    }
    // The position is stored on every pass, so the PointChanged arm compares each tick with the
    // tick before.
    run.at = ents.pos[s];
    return false;
  });
}

// The own-walk arm counts a tick in which the unit's own walk stepped. The walk steps are known
// only in the Move phase and are never saved, so the grace runs down there, into the run that is
// saved: the next Status phase reads the same grace whether or not the battle was loaded between.
void BattleState::ramp_grace_walk() {
  if (calib.ramp_grace_move != RampGraceMove::Client15535OwnWalk) return;
  const CardDb& cards_db = db();
  const std::size_t n = scratch.walk_step.size();
  for (RampRun& run : warps.ramps) {
    if (!ents.is_live(run.id)) continue;
    const std::uint32_t s = run.id.index;
    // A slot past the list was not in the move pass: it took no step.
    if (s >= n || scratch.walk_step[s] <= 0 || !cards_db.card(ents.card[s]).ramp) continue;
    run.grace_ms = std::max(checked_sub(run.grace_ms, calib.tick_ms), 0);
  }
}

// A swing's start and its blow set the grace anew. Under the legacy order they come after the
// Move phase, which took this tick's walk off the grace it held: the new grace loses that walk
// too, so the next Status phase reads what it reads under the other orders.
std::int32_t BattleState::ramp_grace_set(std::uint32_t slot, std::int32_t grace_ms) const {
  // The grace passes unchanged unless all three hold: the own-walk arm, the legacy order and a
  // walk step this tick. Then it loses one tick, so 500 ms at 100 ms ticks becomes 400.
  if (calib.ramp_grace_move != RampGraceMove::Client15535OwnWalk) return grace_ms;
  if (calib.tick_order != TickOrder::LegacyMoveBeforeAttack) return grace_ms;
  if (slot >= scratch.walk_step.size() || scratch.walk_step[slot] <= 0) return grace_ms;
  return std::max(checked_sub(grace_ms, calib.tick_ms), 0);
}

void BattleState::reroll_pass() {
  if (warps.rerolls.empty()) return;
  const std::int64_t now = tick;
  const std::int32_t t = std::max(calib.tick_ms, 1);
  bool moved = false;
  std::erase_if(warps.rerolls, [&](RerollRun& run) {
    if (!ents.is_live(run.id)) return true;
    const auto* reroll = effect_of<effect::ReRoll>(*this, run.card);
    if (reroll == nullptr) return true;
    const std::uint32_t s = run.id.index;
    const std::int32_t side = ents.team[s] == Team::Blue ? 1 : -1;
    const std::int64_t a = std::max<std::int64_t>(hero_runs::ticks_of(*this, reroll->spawn_delay_ms), 1);
    const std::int64_t e = now < run.made ? 0 : now - run.made;
    // The unit is stun-held for one tick on every pass of the run, so it neither walks nor attacks
    // while rolling.
    stun_hold(*this, s, t);
    if (run.made < now && e < a) {
      // The per-tick step divides the offset by the tick count before scaling by 18. For example,
      // offset 100 over 3 ticks moves 33*18=594 per tick, 1782 in all rather than 1800.
      const std::int64_t step = std::int64_t{side} * (reroll->offset / a) * 18;
      // Beside the edge it runs toward, the stretch would carry it past; it stays on the board.
      ents.pos[s] = arena.held_inside(ents.pos[s].x, std::int64_t{ents.pos[s].y} + step);
      moved = true;
    }
    if (e == a) {
      const std::int64_t missing = std::max(std::int64_t{ents.max_hp[s]} - ents.hp[s], std::int64_t{0});
      // The heal is a percent of missing health. For example, 400 of 1000 hp at 50 percent heals
      // 300, to 700. start is recorded here, so rolling begins from the slid position.
      const std::int64_t heal = missing * reroll->heal_missing_pct / 100;
      ents.hp[s] = checked_cast<std::int32_t>(std::int64_t{ents.hp[s]} + heal);
      run.start = ents.pos[s];
    }
    if (e <= a || !run.start) return false;
    const CardDef& log = db().card(reroll->log);
    const auto* rolling = log.spell ? std::get_if<shape::Rolling>(&log.spell->shape.v) : nullptr;
    // A log card without a rolling spell shape ends the run at once, with the unit left where it
    // slid.
    if (rolling == nullptr) return true;
    const std::int64_t v = checked_mul(std::int64_t{rolling->speed}, std::int64_t{calib.projectile_speed_to_subtiles_per_tick});
    const std::int64_t reach = std::max<std::int64_t>(rolling->range - v, 0);
    // The reach is the log's range less one tick's travel. The distance counts from the tick after
    // the heal, so the first rolling tick stays at start, then advances v per tick up to the
    // reach.
    const std::int64_t d = checked_mul(e - a - 1, v);
    const std::int64_t y = run.start->y + side * std::min(reach, d);
    ents.pos[s] = arena.held_inside(run.start->x, y);
    moved = true;
    if (d < reach) return false;
    // On reaching the end, the unit takes the reroll's deploy time, loses its target and stun, and
    // drops the hide buff from every slot. The run then ends.
    ents.deploy_ms[s] = reroll->deploy_ms;
    ents.target[s].reset();
    ents.target_locked[s] = false;
    ents.stun_ms[s] = 0;
    const auto hide_id = static_cast<std::uint16_t>(reroll->hide.buff + 1u);
    for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k) {
      if (ents.buff(s, k).id == hide_id) ents.buff(s, k) = BuffSlot{};
    }
    return true;
  });
  // The grid is rebuilt once after all runs, not per moved unit.
  if (moved) rebuild_grid();
}

void BattleState::dismount_pass() {
  if (warps.dismounts.empty()) return;
  const std::int64_t now = tick;
  const std::int32_t t = std::max(calib.tick_ms, 1);
  const auto in_ticks = [&](std::int32_t ms) { return hero_runs::ticks_of(*this, ms); };
  std::erase_if(warps.dismounts, [&](DismountRun& run) {
    if (!ents.is_live(run.id)) return true;
    const auto* dismount = effect_of<effect::Dismount>(*this, run.card);
    if (dismount == nullptr) return true;
    const std::int64_t e = now < run.made ? 0 : now - run.made;
    // From the tick after the run was made, the nearest unit of the mount's card and team is taken
    // as the mount, provided it spawned in the made tick. Strict < keeps the lowest slot on a tie,
    // and a found mount is never searched for again.
    if (!run.mount && run.made < now) {
      std::int64_t best = std::numeric_limits<std::int64_t>::max();
      for (std::uint32_t s = 0; s < ents.slot_count(); ++s) {
        if (!ents.alive[s] || ents.card[s] != dismount->mount || ents.team[s] != run.team ||
            ents.spawn_tick[s] != run.made) {
          continue;
        }
        const std::int64_t dx = std::int64_t{ents.pos[s].x} - run.at.x;
        const std::int64_t dy = std::int64_t{ents.pos[s].y} - run.at.y;
        const std::int64_t d2 = dx * dx + dy * dy;
        if (d2 < best) {
          best = d2;
          run.mount = ents.id_of(s);
        }
      }
    }
    // The mount is stun-held from two ticks after the run was made through mount_hold plus 2.
    const std::int64_t hold = in_ticks(dismount->mount_hold_ms) + 2;
    if (run.mount && ents.is_live(*run.mount)) {
      const std::uint32_t m = run.mount->index;
      if (e > 1 && e <= hold) stun_hold(*this, m, t);
      if (e == in_ticks(dismount->blow_ms)) {
        const CardDef& mount_def = db().card(ents.card[m]);
        const auto* shot = mount_def.deploy_projectile ? std::get_if<shape::Projectile>(&mount_def.deploy_projectile->shape.v)
                                                       : nullptr;
        // The blow is a spell at the mount's own point, landing one tick length later. Its damage
        // is the deploy projectile's hit scaled by the level percent. A mount without a hitting
        // projectile blows nothing.
        if (shot != nullptr && shot->hit) {
          const auto pct = cards->level_multiplier(ents.card[m], ents.level[m]);
          if (!pct) internal_failure("the mount's level is validated at try_new");
          Spell blow;
          blow.team = ents.team[m];
          blow.card = ents.card[m];
          blow.level = ents.level[m];
          blow.damage = checked_cast<std::int32_t>(std::int64_t{shot->hit->damage} * *pct / 100);
          blow.motion = FlightMotion{ents.pos[m], ents.pos[m], Vec2{}, t};
          spells.push_back(std::move(blow));
        }
      }
    }
    // Hops take hop_ms each, at least one tick, times the hop count. The run ends after the latest
    // of hold, blow, hops and no-collide.
    const std::int64_t hop = std::max<std::int64_t>(in_ticks(dismount->hop_ms), 1) * dismount->hops;
    const std::int64_t last = std::max({hold, in_ticks(dismount->blow_ms), hop, in_ticks(dismount->no_collide_ms)});
    return e > last;
  });
}

void BattleState::tomb_status() {
  bool moved = false;
  for (TombRun& run : warps.tombs) {
    // Under EveryPress the monster steps even when its tomb is gone; under any other arm, only
    // while the tomb stands.
    const bool standing = calib.tomb_monster_step_scope == TombMonsterStepScope::EveryPress || ents.is_live(run.tomb);
    if (run.pressed) {
      if (tick == std::int64_t{*run.pressed} + 1 && ents.is_live(run.monster) && standing) {
        // The monster steps out of its tomb toward its own side.
        const std::int32_t d = run.team == Team::Blue ? -1908 : 1908;
        Vec2& p = ents.pos[run.monster.index];
        // Blue moves by -1908 on both x and y and Red by +1908, in the single tick after the
        // press.
        p = Vec2{checked_add(p.x, d), checked_add(p.y, d)};
        moved = true;
      }
    } else if (ents.is_live(run.monster)) {
      // Until a press, a live monster is stun-held one tick at a time.
      stun_hold(*this, run.monster.index, std::max(calib.tick_ms, 1));
      // The tomb's end is recorded once, as the tick before the one that notices it, or 0 at tick
      // 0. tomb_resolve counts window plus fade from there.
      if (!run.tomb_gone && !ents.is_live(run.tomb)) run.tomb_gone = tick > 0 ? tick - 1 : 0;
    }
  }
  if (moved) rebuild_grid();
}

}  // namespace kobrant
