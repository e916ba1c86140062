// A unit changed in place into another card row: the same entity, hitpoints and buffs, with the
// new row's stats at the unit's own level and the old row's mechanic states dropped.
#include <algorithm>

#include "combat/row_marks.hpp"
#include "status/status_cards.hpp"

namespace kobrant {

// Clears the victim's hook mark in every case, but releases the holder's side only while the
// holder is live and its special_on still names this victim, so a holder that has moved on to
// another victim keeps its hook.
void BattleState::release_hook_on(std::uint32_t victim, EntityId holder) {
  ents.hooked_by[victim] = std::nullopt;
  if (!ents.is_live(holder) || ents.special_on[holder.index] != ents.id_of(victim)) return;
  release_hook(holder.index);
}

// Rewrites the slot's row in place: hitpoints, max hitpoints, level, team, position and buffs are
// not written here, while the stats come from the new row and the old row's mechanic states are
// zeroed.
void BattleState::rebind_unit(std::uint32_t slot, std::uint16_t into, bool reset_target) {
  const CoreCard& row = card_of(into);
  const bool building = row.kind == CoreCardKind::Building;
  const std::int32_t speed = row_speed(row);
  // Must run before hooked_by is cleared further down, since it reads the holder from it; only a
  // unit turning into a building lets go of its hook here.
  if (building && ents.hooked_by[slot]) release_hook_on(slot, *ents.hooked_by[slot]);
  const auto pct = cards->level_multiplier(into, ents.level[slot]);
  if (!pct) internal_failure("the transformation's level validated at deploy: " + pct.error());
  // Scales in 64 bits and truncates: damage 155 at a multiplier of 110 gives 17050 / 100 = 170.
  const auto scaled = [&](std::int32_t v) {
    return checked_cast<std::int32_t>(checked_mul(std::int64_t{v}, std::int64_t{*pct}) / 100);
  };

  ents.card[slot] = into;
  forget_row_marks(*this);
  // Any kind other than Building, a tower included, ends as Troop unless the new row is a
  // building.
  ents.kind[slot] = building ? EntityKind::Building : EntityKind::Troop;
  ents.damage[slot] = scaled(row.damage);
  ents.death_damage[slot] = scaled(row.death_damage);
  ents.radius[slot] = row.collision_radius;
  ents.mass[slot] = row.mass;
  ents.speed[slot] = speed;
  ents.flying[slot] = row.flying_height > 0;

  // The walk starts over.
  ents.route[slot].clear();
  ents.route_goal[slot] = std::nullopt;
  ents.seg_dir[slot] = Vec2{};
  ents.move_frac[slot] = Vec2{};
  ents.move_ticks[slot] = 0;
  ents.last_plan_tick[slot] = tick;
  ents.avoid_offset[slot] = 0;
  ents.stomp_clock[slot] = 0;

  // Whatever the old row was doing belongs to that row.
  ents.charge_progress[slot] = 0;
  ents.charged[slot] = false;
  ents.jumping[slot] = false;
  ents.dash_state[slot] = DashState::None;
  ents.dash_mark[slot] = 0;
  ents.dash_goal[slot] = Vec2{};
  ents.dash_target[slot] = std::nullopt;
  ents.dash_blocked[slot] = false;
  ents.dash_immune_until[slot] = 0;
  ents.special_ms[slot] = 0;
  ents.special_on[slot] = std::nullopt;
  ents.hide[slot] = HideState::Up;
  ents.hide_ms[slot] = 0;
  ents.spawn_ms[slot] = 0;
  ents.spawn_wave_left[slot] = 0;
  ents.life_state[slot] = 0;
  ents.life_ms[slot] = 0;
  ents.life_target[slot] = std::nullopt;
  ents.life_n[slot] = 0;
  ents.stagger_ms[slot] = 0;
  ents.death_slide_centre[slot] = Vec2{};
  ents.death_slide_radius[slot] = 0;
  ents.death_slide_until[slot] = 0;
  ents.death_slide_end[slot] = Vec2{};
  ents.kamikaze_from[slot] = 0;
  ents.mana_ms[slot] = 0;
  ents.enchant_state[slot] = 0;
  ents.enchant_ms[slot] = 0;
  ents.enchant_picks[slot].clear();

  // Only a unit becoming a building loses its knockback, push and hook; a troop keeps any movement
  // already under way.
  if (building) {
    ents.knock_rem[slot] = Vec2{};
    ents.knock_ms[slot] = 0;
    ents.push_target[slot] = Vec2{};
    ents.push_speed[slot] = 0;
    ents.push_active[slot] = false;
    ents.push_applied[slot] = Vec2{};
    ents.push_neighbours[slot] = 0;
    ents.hooked_by[slot] = std::nullopt;
    ents.drag_idle[slot] = false;
  }

  // The attack state is dropped when the trigger asks for it or the calibration always resets; the
  // id goes into scratch.switched at most once, however often the unit is rebound.
  if (reset_target || calib.transform_attack_state == TransformAttackState::ResetAlways) {
    ents.target[slot] = std::nullopt;
    ents.target_locked[slot] = false;
    ents.attack_phase[slot] = AttackPhase::Idle;
    ents.attack_ms[slot] = 0;
    ents.attack_load_ms[slot] = 0;
    ents.retarget_wait[slot] = 0;
    ents.target_doomed[slot] = false;
    ents.fired_at[slot] = std::nullopt;
    ents.launched_beyond[slot] = false;
    ents.chase_dropped[slot] = std::nullopt;
    ents.chase_inside[slot] = std::nullopt;
    ents.load_hold[slot] = 0;
    ents.landed_at[slot] = 0;
    ents.attack_seq[slot] = 0;
    const EntityId id = ents.id_of(slot);
    auto& sw = scratch.switched;
    if (std::find(sw.begin(), sw.end(), id) == sw.end()) sw.push_back(id);
  }
  // Under any other redeploy rule the unit's running deploy timer is left as it was.
  if (calib.transform_redeploy == TransformRedeploy::NewRowDeployTime) ents.deploy_ms[slot] = row.deploy_time_ms;

  // The lifetime arrays grow on demand to cover the slot, with zeros in the new entries; the new
  // row's lifetime then starts over from a zero accumulator.
  if (lifetime_ms.size() <= slot) lifetime_ms.resize(std::size_t{slot} + 1);
  if (lifetime_acc.size() <= slot) lifetime_acc.resize(std::size_t{slot} + 1);
  lifetime_ms[slot] = row.lifetime_ms;
  lifetime_acc[slot] = 0;
  // The grid is rebuilt so later queries in the tick see the new radius and kind.
  rebuild_grid();
}

// With only set, just the listed slots are tested; with no live row carrying the transform mark,
// both buffers are left empty.
void BattleState::health_triggers(std::optional<std::span<const std::uint32_t>> only) {
  const CardDb* db = combat_db();
  if (db == nullptr) return;
  auto& now = scratch.transforms_now;
  auto& later = scratch.transforms_later;
  now.clear();
  later.clear();
  if (!(live_row_marks(*this) & row_marks::kTransform)) return;
  const bool strict = calib.transform_compare == TransformCompare::StrictlyBelow;
  const std::size_t n = ents.slot_count();
  const auto alive = ents.alive.view(n);
  const auto hp = ents.hp.view(n);
  const auto card = ents.card.view(n);
  const CardDb::Rows defs = db->rows();
  for (std::uint32_t s = 0; s < n; ++s) {
    if (!alive[s] || hp[s] <= 0) continue;
    if (only && !slot_listed(only, s)) continue;
    const auto& t = defs[card[s]].transform_at_hp;
    if (!t) continue;
    // The threshold is compared without division: hp 499 of 1000 at 50 % gives 49900 against 50000
    // and crosses under both rules, while hp 500 gives 50000 against 50000 and crosses only when
    // the rule is not StrictlyBelow.
    const std::int64_t hp_pct = checked_mul(std::int64_t{ents.hp[s]}, std::int64_t{100});
    const std::int64_t line = checked_mul(std::int64_t{ents.max_hp[s]}, std::int64_t{t->pct});
    if (strict ? hp_pct >= line : hp_pct > line) continue;
    const EntityId id = ents.id_of(s);
    // A change already on its way is not scheduled twice.
    const bool pending = std::any_of(scheduled.begin(), scheduled.end(), [&](const Scheduled& e) {
      const auto* a = std::get_if<TransformAction>(&e.action);
      return a != nullptr && a->entity == id;
    });
    if (pending) continue;
    (t->delay_ms <= 0 ? now : later)
        .push_back(TransformCrossing{ents.creation_seq[s], id, t->unit, t->reset_target, t->delay_ms});
  }
  const auto by_creation = [](const TransformCrossing& a, const TransformCrossing& b) {
    return a.creation_seq < b.creation_seq;
  };
  // Both lists are ordered by creation sequence, so earlier-made units are rebound or scheduled
  // first, and equal keys keep their slot order.
  if (now.size() > 1) std::stable_sort(now.begin(), now.end(), by_creation);
  if (later.size() > 1) std::stable_sort(later.begin(), later.end(), by_creation);
  // Immediate changes run only after the whole scan; delayed ones become scheduled actions
  // carrying their delay.
  for (const TransformCrossing& c : now) rebind_unit(c.unit.index, c.into, c.reset_target);
  for (const TransformCrossing& c : later)
    scheduled.push_back(Scheduled{c.delay_ms, TransformAction{c.unit, c.into, c.reset_target}});
  now.clear();
  later.clear();
}

}  // namespace kobrant
