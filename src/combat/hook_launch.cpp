// A hook thrower's attack side: the hook is aimed at the target, loaded, then thrown as a shot;
// until the drag or the victim's death releases it, the thrower does nothing else.
#include <algorithm>

#include "card/card_db.hpp"
#include "combat/combat.hpp"
#include "combat/hero_attack.hpp"

namespace kobrant {

bool BattleState::launch_hook(std::uint32_t slot, bool may_start) {
  const CardDb* db = combat_db();
  if (db == nullptr) return false;
  const CardDef& def = db->card(ents.card[slot]);
  if (!def.special) return false;
  const SpecialDef& hook = *def.special;
  const std::int32_t t_ms = calib.tick_ms;
  const auto& on = ents.special_on[slot];

  if (!on) {
    const auto& target = ents.target[slot];
    if (!may_start || !target || !ents.is_live(*target)) return false;
    const std::uint32_t v = target->index;
    if (!may_affect(calib.hook_buildings == HookBuildings::ClientPullSelf, slot, v)) return false;
    // The thrower's own radius is not part of its reach.
    if (dist2(ents.pos[slot], ents.pos[v]) > square64(std::int64_t{ents.radius[v]} + hook.range)) return false;
    if (circles_overlap(ents.pos[slot], ents.pos[v], hook.min_range, ents.radius[v])) return false;
    ents.special_on[slot] = *target;
    ents.special_ms[slot] = hook.load_time_ms;
    ents.attack_load_ms[slot] = std::max(checked_sub(ents.attack_load_ms[slot], t_ms), 0);
    ents.attack_phase[slot] = AttackPhase::Windup;
    ents.attack_ms[slot] = 0;
    ents.target_locked[slot] = false;
    return true;
  }

  const EntityId victim = *on;
  if (!ents.is_live(victim)) {
    // Not busy: the attack cycle runs on this very tick.
    release_hook(slot);
    return false;
  }
  ents.attack_load_ms[slot] = std::max(checked_sub(ents.attack_load_ms[slot], t_ms), 0);
  // A thrower that may not attack keeps what is left of its load.
  if (may_start && ents.special_ms[slot] > 0) {
    ents.special_ms[slot] = std::max(checked_sub(ents.special_ms[slot], t_ms), 0);
    if (ents.special_ms[slot] == 0) throw_hook(*db, slot, victim);
  }
  ents.attack_phase[slot] = AttackPhase::Windup;
  return true;
}

void BattleState::throw_hook(const CardDb& db, std::uint32_t slot, EntityId victim) {
  const std::uint16_t row = ents.card[slot];
  const CardDef& def = db.card(row);
  const bool hero_form = row >= first_hero_form_row(db);
  const LaunchPoint lp = launch_point(ents, calib, def.projectile_start_radius, def.projectile_y_offset, hero_form,
                                      def.projectile_homing, slot, victim.index);
  Projectile p;
  p.team = ents.team[slot];
  p.pos = lp.pos;
  p.fresh = lp.fresh;
  p.target = victim;
  p.aim = ents.pos[victim.index];
  p.speed = checked_mul(def.special->projectile_speed, calib.projectile_speed_to_subtiles_per_tick);
  p.crown_pct = 100;
  p.hits_ground = true;
  p.firer = ents.id_of(slot);
  p.firer_card = row;
  p.hook = ents.id_of(slot);
  p.src_level = ents.level[slot];
  projectiles.push_back(std::move(p));
}

}  // namespace kobrant
