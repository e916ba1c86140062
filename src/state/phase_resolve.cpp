// The Resolve phase: the tick's damage lands, summed per unit; the units then below 1 hitpoint
// make the death queue the Reap phase consumes, and the per-tick passes that react to damage
// and death follow in their fixed order.
#include <algorithm>

#include "state/battle_state.hpp"

namespace kobrant {

void BattleState::phase_resolve() {
  tether_pulses();
  if (calib.heal_pulse_landing == HealPulseLanding::Client15535BeforeBufferedHits) land_buff_heals();
  auto& dead = scratch.dead;
  const std::array<bool, 2> king_hit = land_buffered_hits(dead);
  // The strikes the sequential pass landed at once leave their struck and shield-broken units
  // for the first-hit buffs and shield blasts of evolved forms.
  fold_strikes();
  // Expired soul runs queue their buff heals here; the heals land whatever the arm.
  evo_soul_heals();
  land_buff_heals();

  for (std::size_t side = 0; side < 2; ++side) {
    if (king_hit[side] && !king_wake_ms[side]) king_wake_ms[side] = 0;
  }
  death_queue.assign(dead.begin(), dead.end());
  dead.clear();
  evo_kill_buffs();
  first_hit(scratch.first_hit_list);
  release_blasts(scratch.blast_list);
  evo_attack_areas();

  if (!death_queue.empty()) {
    // Riders die with their mounts (one level: riders of riders added here are not searched).
    const std::size_t dying = death_queue.size();
    for (std::uint32_t s = 0; s < ents.slot_count(); ++s) {
      if (!ents.alive[s] || !ents.attached_to[s]) continue;
      const EntityId mount = *ents.attached_to[s];
      const auto first = death_queue.begin();
      const auto last = first + static_cast<std::ptrdiff_t>(dying);
      if (std::find(first, last, mount) == last) continue;
      const EntityId id = ents.id_of(s);
      if (std::find(death_queue.begin(), death_queue.end(), id) == death_queue.end()) death_queue.push_back(id);
    }
    std::stable_sort(death_queue.begin(), death_queue.end(),
                     [](EntityId a, EntityId b) { return a.index < b.index; });
  }
  flag_pass();
  tomb_resolve();
  rage_ghost_pass();
  if (calib.transform_timing == TransformTiming::CrossingTickResolve) health_triggers(std::nullopt);
  // The army waves come last: their releases are created with the stage runs.
  army_waves();
  if (calib.buff_expiry == BuffExpiry::CeilFromNextTick) tick_status_timers();
  apply_effects();
  if (calib.area_buff_source_binding == AreaBuffSourceBinding::ClientSourceBound) release_source_bound_buffs();
  idle_buff_pass();
}

}  // namespace kobrant
