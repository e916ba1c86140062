// Spawn: the queued units are created in queue order. Entries queued while the phase runs wait
// for the next tick's Spawn phase.
#include "state/battle_state.hpp"
#include "state/unit_create_record.hpp"

#include "spell/battle_casts.hpp"

namespace kobrant {

namespace {
constexpr std::uint8_t swap_lanes(std::uint8_t lane) {
  return static_cast<std::uint8_t>(((lane & 1) != 0 ? 2 : 0) | ((lane & 2) != 0 ? 1 : 0));
}
}  // namespace

// A unit summoned across the centre from its summon point takes the other lane when the lane
// at the summon column is the one it holds.
void BattleState::correct_lane(std::uint32_t s, std::int32_t summon_x) {
  const bool own_frame =
      calib.first_tower_pick == FirstTowerPick::ClientSpawnLaneOwnFrame && ents.team[s] == Team::Red;
  std::int32_t x = ents.pos[s].x;
  std::int32_t y = ents.pos[s].y;
  std::uint8_t lane = ents.spawn_lane[s];
  if (own_frame) {
    x = checked_sub(arena.width, x);
    y = checked_sub(arena.height, y);
    summon_x = checked_sub(arena.width, summon_x);
    lane = swap_lanes(lane);
  }
  const std::int32_t cell = arena.cell;
  const std::int32_t c = std::max(cell / 18, 1);
  const std::int32_t u = checked_add(x / 18, 5) / c;
  const std::int32_t sc = (summon_x / 18) / c;
  const std::int32_t m = arena.cols / 2;
  if (!((u >= m && summon_x < x && sc < m) || (m >= u && x < summon_x && m < sc))) return;
  if (cell <= 0) internal_failure("arena cell size of zero");
  const std::int32_t r = div_euclid(y, cell);
  const Vec2 p{checked_add(checked_mul(cell, sc), cell / 2), checked_add(cell / 2, checked_mul(cell, r))};
  const std::uint8_t bits = nearest_lane(arena, {p.x, p.y});
  const std::uint8_t at = static_cast<std::uint8_t>(((bits & arena.bit_lane_left) != 0 ? 1 : 0) |
                                                    ((bits & arena.bit_lane_right) != 0 ? 2 : 0));
  if (at == lane) ents.spawn_lane[s] = swap_lanes(ents.spawn_lane[s]);
}

// A tunnelling card's unit starts under ground at its side's king block, bound for the entry's
// point.
void BattleState::spawn_tunneller(const PendingSpawn& e) {
  spawn_source = e.source;
  const Vec2 at = arena.king_centre(team_index(e.team));
  auto made = spawn_now(e.team, e.card, e.level, at.x, at.y, EntityKind::Troop, true);
  if (!made) internal_failure("level validated at enqueue");
  const std::uint32_t s = made->index;
  ents.tunnel_dest[s] = e.pos;
  if (calib.spawn_pathfind_start == SpawnPathfindStart::KingCentreStepAtCreation && tunnel_step(s)) surface(s);
}

void BattleState::phase_spawn() {
  if (spawn_queue.empty()) {
    rebuild_grid();
    spawner_passes(SpawnerEmissionTiming::SpawnPhaseNextTick);
    enchant_pass();
    return;
  }
  std::vector<PendingSpawn> taken;
  taken.swap(spawn_queue);
  SpawnGroups groups;
  for (const PendingSpawn& e : taken) {
    const CoreCard& card = card_of(e.card);
    if (card.spawn_pathfind) {
      spawn_tunneller(e);
      continue;
    }
    if (card.kind == CoreCardKind::Spell) {
      spell::cast_queued(*this, e);
      continue;
    }
    spawn_source = e.source;
    const EntityKind kind = card.kind == CoreCardKind::Building ? EntityKind::Building : EntityKind::Troop;
    auto made = spawn_now(e.team, e.card, e.level, e.pos.x, e.pos.y, kind, true);
    if (!made) internal_failure("level validated at enqueue");
    const std::uint32_t s = made->index;
    spell::deploy_projectile(*this, e);
    evo_created(e, s, groups);
    if (e.summon_x && ents.spawn_lane[s] != 0) correct_lane(s, *e.summon_x);
    write_spawn_record(*this, s, e);
    // A ghost of an evolved pair cannot be picked on the frame it appears.
    if (!e.acquire_delay && card.ghost_pair && calib.ghost_pair_first_frame == GhostPairFirstFrame::Client15535Untargetable)
      ents.acquirable_from[s] = checked_add(ents.spawn_tick[s], 1u);
    if (calib.ability_unit_first_update == AbilityUnitFirstUpdate::NextTick && e.action_made && ents.deploy_ms[s] > 0)
      ents.deploy_ms[s] = checked_add(ents.deploy_ms[s], calib.tick_ms);
    spell::after_spawn(*this, e, s);
  }
  // Keep the queue's storage for the next tick.
  taken.clear();
  if (spawn_queue.empty()) spawn_queue.swap(taken);
  rebuild_grid();
  spawner_passes(SpawnerEmissionTiming::SpawnPhaseNextTick);
  enchant_pass();
}

}  // namespace kobrant
