// Spawn: the queued units are created in queue order. Entries queued while the phase runs wait
// for the next tick's Spawn phase.
#include "state/battle_state.hpp"

namespace kobrant {

void BattleState::phase_spawn() {
  if (spawn_queue.empty()) {
    rebuild_grid();
    return;
  }
  std::vector<PendingSpawn> taken;
  taken.swap(spawn_queue);
  for (const PendingSpawn& e : taken) {
    const CoreCard& card = card_of(e.card);
    // Tunnelling cards and spells are refused before they are queued until their mechanics exist.
    if (card.spawn_pathfind) internal_failure("a tunnelling unit reached the spawn queue");
    if (card.kind == CoreCardKind::Spell) internal_failure("a spell reached the spawn queue");
    spawn_source = e.source;
    const EntityKind kind = card.kind == CoreCardKind::Building ? EntityKind::Building : EntityKind::Troop;
    auto made = spawn_now(e.team, e.card, e.level, e.pos.x, e.pos.y, kind, true);
    if (!made) internal_failure("level validated at enqueue");
    const std::uint32_t s = made->index;
    ents.spawned_by[s] = e.owner;
    ents.stagger_ms[s] = e.stagger_ms;
    ents.death_slide_centre[s] = e.slide_centre;
    ents.death_slide_radius[s] = e.slide_radius;
    ents.death_slide_until[s] = e.slide_ticks > 0 ? checked_add(tick, std::uint32_t{e.slide_ticks}) : 0;
    ents.death_slide_end[s] = e.slide_end;
    if (e.facing) ents.facing[s] = *e.facing;
    if (e.acquire_delay) delay_acquisition(s, e.action_made);
    if (e.cloned) make_copy(s);
    if (e.deploy_ms) {
      ents.deploy_ms[s] = *e.deploy_ms;
      if (*e.deploy_ms == 0) on_deployed(s);
    }
    if (calib.ability_unit_first_update == AbilityUnitFirstUpdate::NextTick && e.action_made && ents.deploy_ms[s] > 0)
      ents.deploy_ms[s] = checked_add(ents.deploy_ms[s], calib.tick_ms);
  }
  // Keep the queue's storage for the next tick.
  taken.clear();
  if (spawn_queue.empty()) spawn_queue.swap(taken);
  rebuild_grid();
  // The spawner passes (under spawn-phase emission) and the enchant pass come with spawners and
  // enchants; no card on the board has either.
}

}  // namespace kobrant
