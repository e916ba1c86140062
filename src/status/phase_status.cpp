// The Status phase: what is timed and is neither movement nor combat. It creates nothing
// itself: damage and buffs go into the buffers the later phases land, transforms change units
// in place.
#include <algorithm>

#include "fixed/ticks.hpp"
#include "status/status_cards.hpp"

namespace kobrant {

void BattleState::phase_status() {
  scratch.switched.clear();
  if (!scheduled.empty()) fire_scheduled();
  barrel_pass();
  lift_pass();
  quest_pass();
  fall_pass();
  magic_pass();
  siege_pass();
  lane_pass();
  if (calib.soul_point_base == SoulPointBase::PreMove && !warps.soul_runs.empty()) soul_pass();
  ramp_pass();
  reroll_pass();
  dismount_pass();
  if (!warps.tombs.empty()) tomb_status();
  hero_button_upkeep();
  if (calib.buff_expiry == BuffExpiry::OneTickShort) tick_status_timers();
  buff_pulse_pass();
  run_lifetimes();
  if (calib.kamikaze_time != KamikazeTime::NotTaken) kamikaze_drain();
  wake_kings();
}

void BattleState::fire_scheduled() {
  // A pressed ability waits with its clock stopped until its hero may start; a hero gone before
  // its ability fired gives the cost back.
  const std::vector<EntityId> dash_ended = scheduled_ability_filter();
  std::vector<std::pair<EntityId, bool>> starts;
  std::vector<std::pair<Team, std::int32_t>> refunds;
  auto& due = scratch.due_actions;
  due.clear();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < scheduled.size(); ++i) {
    Scheduled& e = scheduled[i];
    if (auto* a = std::get_if<AbilityAction>(&e.action)) {
      if (!ents.is_live(a->hero)) {
        refunds.emplace_back(a->team, a->cost);
        continue;
      }
      if (!a->started) {
        if (!hero_may_start(a->hero.index, dash_ended)) {
          if (calib.waited_press_cast == WaitedPressCast::AfterMove) a->waited = true;
          if (kept != i) scheduled[kept] = std::move(e);
          ++kept;
          continue;
        }
        a->started = true;
        starts.emplace_back(a->hero, a->waited);
      }
    }
    e.ms = checked_sub(e.ms, calib.tick_ms);
    if (e.ms <= 0) {
      due.push_back(e.action);
      continue;
    }
    if (kept != i) scheduled[kept] = std::move(e);
    ++kept;
  }
  scheduled.resize(kept);
  for (const auto& [hero, waited] : starts) {
    if (waited) {
      scratch.late_casts.push_back(hero);
    } else {
      start_ability(hero.index, hero.generation);
    }
  }
  // In list order, so a transform before a hit on the same unit is hit in its new row.
  for (const ScheduledAction& action : due) {
    if (const auto* t = std::get_if<TransformAction>(&action)) {
      if (ents.is_live(t->entity)) rebind_unit(t->entity.index, t->into, t->reset_target);
    } else if (const auto* d = std::get_if<DamageAction>(&action)) {
      if (!ents.is_live(d->target)) continue;
      const std::int32_t amount = is_crown_tower(ents.kind[d->target.index])
                                      ? crown_share(calib.crown_rounding, d->amount, d->crown_pct)
                                      : d->amount;
      dmg.hits.push_back(Hit{d->target, amount, false, false});
    } else if (const auto* b = std::get_if<BuffAction>(&action)) {
      if (!ents.is_live(b->target)) continue;
      BuffHit hit;
      hit.target = b->target;
      hit.buff = b->buff;
      hit.time_ms = b->time_ms;
      effects.buffs.push_back(hit);
    } else if (const auto* a = std::get_if<AbilityAction>(&action)) {
      if (ents.is_live(a->hero)) fire_ability(a->hero.index, a->hero.generation);
    }
  }
  due.clear();
  for (const auto& [team, cost] : refunds) {
    std::int64_t& mana = players[side_index(team)].mana;
    const std::int64_t cap = checked_mul(std::int64_t{calib.max_mana}, mana_unit);
    mana = std::min(cap, checked_add(mana, checked_mul(std::int64_t{cost}, mana_unit)));
  }
}

void BattleState::hero_button_upkeep() {
  if (hero_units.empty()) return;
  std::erase_if(hero_units, [&](const HeroUnit& h) { return !ents.is_live(h.id); });
  for (HeroUnit& h : hero_units) {
    if (h.recharge_at >= 1 && h.recharge_at <= tick) {
      h.spent = false;
      h.recharge_at = 0;
    }
  }
}

namespace {
// A drilling evolution's unit under ground: its lifetime waits until it has surfaced.
bool drill_paused(const BattleState& st, std::uint32_t s) {
  if (st.evo.drills.empty()) return false;
  const CardDef* def = full_def(st, st.ents.card[s]);
  if (def == nullptr || !def->evo || !def->evo->drill) return false;
  const EntityId id = st.ents.id_of(s);
  for (const DrillRun& run : st.evo.drills) {
    if (run.id != id || run.under_at == 0 || run.under_at >= st.tick) continue;
    const auto hide_ticks = static_cast<std::uint32_t>(std::max(def->evo->drill->hide_ms, 0) / std::max(st.calib.tick_ms, 1));
    if (st.tick <= checked_add(checked_add(run.under_at, hide_ticks), 19u)) return true;
  }
  return false;
}
}  // namespace

void BattleState::run_lifetimes() {
  const std::int32_t step = calib.tick_ms;
  const bool expiry_all = calib.lifetime_hp_decay == LifetimeHpDecay::ExpiryHit;
  const bool expiry_troops = calib.troop_lifetime == TroopLifetime::ExpiryAtLifetime;
  const std::uint32_t n = static_cast<std::uint32_t>(std::min(ents.slot_count(), lifetime_ms.size()));
  for (std::uint32_t s = 0; s < n; ++s) {
    // Units at 0 hitpoints run down too.
    if (!lifetime_ms[s] || !ents.alive[s]) continue;
    if (calib.stun_pauses_building_lifetime && ents.stun_ms[s] > 0) continue;
    if (drill_paused(*this, s)) continue;
    std::int32_t& life = *lifetime_ms[s];
    if (expiry_all || (expiry_troops && ents.kind[s] == EntityKind::Troop)) {
      life = checked_sub(life, step);
      if (life > 0) continue;
      dmg.hits.push_back(Hit{ents.id_of(s), lethal_amount(ents.shield[s], ents.hp[s]), true, true});
      lifetime_ms[s].reset();
      continue;
    }
    if (ents.deploy_ms[s] > 0) continue;
    const std::optional<std::int32_t> drain = lifetime_drain_per_tick(s);
    if (!drain) continue;
    if (lifetime_acc.size() <= s) lifetime_acc.resize(s + 1);
    // Hundredths of a hitpoint: what does not make a whole one is carried to the next tick.
    const std::int32_t sum = checked_add(*drain, lifetime_acc[s]);
    lifetime_acc[s] = sum % 100;
    if (sum >= 100) dmg.hits.push_back(Hit{ents.id_of(s), sum / 100, true, true});
  }
}

void BattleState::kamikaze_drain() {
  const std::int32_t step = calib.tick_ms;
  const std::size_t n = ents.slot_count();
  const auto kamikaze_from = ents.kamikaze_from.view(n);
  const auto alive = ents.alive.view(n);
  for (std::uint32_t s = 0; s < n; ++s) {
    const std::uint32_t from = kamikaze_from[s];
    if (from == 0 || !alive[s] || tick < from) continue;
    const CardDef* def = full_def(*this, ents.card[s]);
    const std::int32_t t = def != nullptr ? def->kamikaze_time_ms : 0;
    std::int32_t amount = 0;
    if (calib.kamikaze_time == KamikazeTime::FlatDrainThenExpire &&
        std::int64_t{tick} - from + 1 >= std::int64_t{t / std::max(step, 1)}) {
      amount = lethal_amount(ents.shield[s], ents.hp[s]);
    } else {
      const std::int64_t drain = checked_mul(std::int64_t{step}, std::int64_t{ents.max_hp[s]}) / std::max(t, 1);
      amount = checked_cast<std::int32_t>(std::max<std::int64_t>(drain, 1));
    }
    dmg.hits.push_back(Hit{ents.id_of(s), amount, true, true});
  }
}

void BattleState::wake_kings() {
  for (std::size_t t = 0; t < 2; ++t) {
    const auto& king = towers[t][0];
    if (calib.stun_pauses_king_activation && king && ents.is_live(*king) && ents.stun_ms[king->index] > 0) continue;
    auto& wake = king_wake_ms[t];
    if (!wake) continue;
    const std::int32_t next = checked_add(*wake, calib.tick_ms);
    if (next >= calib.king_activate_time_ms) king_active[t] = true;
    // An awake king's clock is read no more, and a battle may run on far longer than a save holds
    // its count: it stops at the most a save holds.
    *wake = king_active[t] && next > kClockLimit ? std::max(*wake, kClockLimit) : next;
  }
}

}  // namespace kobrant
