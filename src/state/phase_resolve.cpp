// Resolve: the tick's hits land, then the death rule: after the phase the death queue holds
// exactly the live units below 1 hitpoint, in slot order, and the riders that die with their
// mounts. The status clocks run here, after the damage and before the effects land.
#include <algorithm>

#include "state/battle_state.hpp"

namespace kobrant {

// Each unit takes the sum of its hits at once: a shield takes all of it, else the hitpoints.
void BattleState::land_damage() {
  if (dmg.hits.empty()) return;
  auto& sums = scratch.damage_sums;
  sums.assign(ents.slot_count(), 0);
  for (const Hit& h : dmg.hits) {
    if (h.amount <= 0 || !ents.is_live(h.target)) continue;
    sums[h.target.index] = checked_add(sums[h.target.index], std::int64_t{h.amount});
  }
  dmg.hits.clear();
  for (std::uint32_t s = 0; s < ents.slot_count(); ++s) {
    if (sums[s] <= 0 || !ents.alive[s]) continue;
    if (ents.shield[s] > 0) {
      ents.shield[s] = static_cast<std::int32_t>(std::max<std::int64_t>(ents.shield[s] - sums[s], 0));
    } else {
      ents.hp[s] = saturating_cast<std::int32_t>(std::int64_t{ents.hp[s]} - sums[s]);
    }
  }
}

void BattleState::phase_resolve() {
  if (calib.heal_pulse_landing == HealPulseLanding::Client15535BeforeBufferedHits) land_buff_heals();
  land_damage();
  death_queue.clear();
  for (std::uint32_t s = 0; s < ents.slot_count(); ++s) {
    if (ents.alive[s] && ents.hp[s] < 1) death_queue.push_back(ents.id_of(s));
  }
  land_buff_heals();
  if (!death_queue.empty()) {
    // Riders die with their mounts (one level: riders of riders added here are not searched).
    const std::size_t dead = death_queue.size();
    for (std::uint32_t s = 0; s < ents.slot_count(); ++s) {
      if (!ents.alive[s] || !ents.attached_to[s]) continue;
      const EntityId mount = *ents.attached_to[s];
      const auto first = death_queue.begin();
      const auto last = first + static_cast<std::ptrdiff_t>(dead);
      if (std::find(first, last, mount) == last) continue;
      const EntityId id = ents.id_of(s);
      if (std::find(death_queue.begin(), death_queue.end(), id) == death_queue.end()) death_queue.push_back(id);
    }
    std::stable_sort(death_queue.begin(), death_queue.end(),
                     [](EntityId a, EntityId b) { return a.index < b.index; });
  }
  if (calib.transform_timing == TransformTiming::CrossingTickResolve) health_triggers(std::nullopt);
  if (calib.buff_expiry == BuffExpiry::CeilFromNextTick) tick_status_timers();
  // The effect buffer lands here.
  if (calib.area_buff_source_binding == AreaBuffSourceBinding::ClientSourceBound) release_source_bound_buffs();
}

}  // namespace kobrant
