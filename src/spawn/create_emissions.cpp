// The one door through which spawners put units on the board: the batch is ordered, then created
// at once or queued for the next Spawn phase.
#include <algorithm>

#include "card/card_db.hpp"
#include "state/battle_state.hpp"
#include "state/unit_create_record.hpp"

namespace kobrant {

// Puts a spawner batch on the board in a fixed order: a stable sort by team, then team_seq, then
// index, so entries with equal keys keep their batch order. Under the SpawnPhaseNextTick timing,
// the spawns are only moved to spawn_queue. Otherwise each non-spell is created now with
// spawn_now, recorded with write_spawn_record, and the grid is rebuilt. With want_first_update,
// the created slots get their first update, and a calibrated nudge may then shift some tomb-made
// units sideways and rebuild the grid again. The batch is left empty on every path.
void BattleState::create_emissions(std::vector<Emission>& batch, bool want_first_update) {
  if (batch.empty()) return;
  std::stable_sort(batch.begin(), batch.end(), [](const Emission& a, const Emission& b) {
    if (a.team != b.team) return static_cast<std::uint8_t>(a.team) < static_cast<std::uint8_t>(b.team);
    if (a.team_seq != b.team_seq) return a.team_seq < b.team_seq;
    return a.index < b.index;
  });
  if (calib.spawner_emission_timing == SpawnerEmissionTiming::SpawnPhaseNextTick) {
    for (Emission& e : batch) spawn_queue.push_back(std::move(e.spawn));
    batch.clear();
    return;
  }
  std::vector<std::uint32_t> created;
  for (const Emission& e : batch) {
    const PendingSpawn& p = e.spawn;
    const CoreCard& card = card_of(p.card);
    if (card.kind == CoreCardKind::Spell) continue;
    // spawn_source is shared state, set before each spawn_now call so that it holds this
    // emission's source for that call.
    spawn_source = p.source;
    const EntityKind kind = card.kind == CoreCardKind::Building ? EntityKind::Building : EntityKind::Troop;
    const auto id = spawn_now(p.team, p.card, p.level, p.pos.x, p.pos.y, kind, true);
    if (!id) continue;
    const std::uint32_t s = id->index;
    created.push_back(s);
    write_spawn_record(*this, s, p);
  }
  batch.clear();
  rebuild_grid();
  if (!want_first_update) return;
  first_update(created, false, {}, {});
  if (calib.hero_tomb_emission_nudge != HeroTombEmissionNudge::Client15535RightOne || warps.tombs.empty()) return;
  bool moved = false;
  for (const std::uint32_t s : created) {
    const auto& owner = ents.spawned_by[s];
    if (!owner || !ents.is_live(*owner) || !ents.alive[s]) continue;
    const bool from_tomb = std::any_of(warps.tombs.begin(), warps.tombs.end(),
                                       [&](const TombRun& t) { return t.tomb == *owner; });
    const Vec2 push = ents.push_applied[s];
    // Only a unit whose owner is one of the current tomb runs, and whose applied push totals
    // exactly 1 across both axes from exactly one neighbour, is nudged.
    if (!from_tomb || ents.push_neighbours[s] != 1 || std::abs(push.x) + std::abs(push.y) != 1) continue;
    // One millitile to the unit's own right.
    ents.pos[s] = arena.held_inside(
        Vec2{checked_add(ents.pos[s].x, ents.team[s] == Team::Blue ? 18 : -18), ents.pos[s].y});
    moved = true;
  }
  if (moved) rebuild_grid();
}

}  // namespace kobrant
