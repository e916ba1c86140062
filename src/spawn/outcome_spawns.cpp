// The units a landing projectile or a scheduled area leaves, queued when the Projectile phase
// applies its outcomes: never created here.
#include <algorithm>

#include "card/card_db.hpp"
#include "formation/formation_grid.hpp"
#include "formation/ring_offsets.hpp"
#include "formation/spawn_points.hpp"
#include "state/battle_state.hpp"
#include "state/records_text.hpp"

namespace kobrant {

void BattleState::apply_landing_spawns(std::span<const LandingSpawn> records) {
  const bool first = calib.scheduled_unit_first_update == ScheduledUnitFirstUpdate::ClientCreationTick;
  for (const LandingSpawn& r : records) {
    const Team team = r.team;
    const CardDef& unit = def_of(r.card);
    const bool flying = unit.flying_height > 0;
    std::vector<Vec2> points;
    if (calib.projectile_spawn_formation == ProjectileSpawnFormation::EngineGrid) {
      points = grid_points_on_land(arena, static_cast<int>(team), r.count, unit.collision_radius, flying, r.at);
    } else {
      const bool red = team == Team::Red;
      const Vec2 own = red ? Vec2{checked_sub(arena.width, r.at.x), checked_sub(arena.height, r.at.y)} : r.at;
      const std::uint8_t lane_bits = nearest_lane(arena, own);
      const std::uint8_t lane = static_cast<std::uint8_t>(((lane_bits & arena.bit_lane_left) != 0 ? 1 : 0) |
                                                          ((lane_bits & arena.bit_lane_right) != 0 ? 2 : 0));
      const std::int32_t d = arena.cell / 36;
      const std::int32_t n = std::max(r.count, 1);
      const RingContext ring{n, 0, unit.collision_radius / 18, 0, 0, lane, calib.lane_id_based_deploy_sequence};
      const auto clamp = [](std::int32_t v, std::int32_t lo, std::int32_t hi) {
        if (lo > hi) internal_failure(fmt("min > max. min = {}, max = {}", lo, hi));
        return std::clamp(v, lo, hi);
      };
      for (std::int32_t k = 0; k < n; ++k) {
        const Vec2 o = member_offset(ring, k);
        const std::int32_t px = clamp(checked_add(own.x / 18, o.x), d, arena.width / 18 - d);
        const std::int32_t py = clamp(checked_add(own.y / 18, o.y), d, arena.height / 18 - d);
        Vec2 p{checked_mul(px, 18), checked_mul(py, 18)};
        if (red) p = Vec2{checked_sub(arena.width, p.x), checked_sub(arena.height, p.y)};
        if (!flying) {
          const bool off = p.x < 0 || p.x > arena.width || p.y < 0 || p.y > arena.height;
          if (off || (arena.bits_at(p) & arena.bit_water) != 0)
            p = nearest_passable_ground(arena, p, red).value_or(p);
        }
        points.push_back(p);
      }
    }
    for (const Vec2 p : points) {
      PendingSpawn spawn;
      spawn.team = team;
      spawn.card = r.card;
      spawn.level = r.level;
      spawn.pos = p;
      spawn.deploy_ms = r.deploy_ms;
      spawn.source = r.source;
      spawn.first_update = first;
      release(std::move(spawn));
    }
  }
}

void BattleState::apply_point_spawns(std::span<const PointSpawn> records) {
  const bool first = calib.scheduled_unit_first_update == ScheduledUnitFirstUpdate::ClientCreationTick;
  const ScheduledPointLaws laws{calib.relative_spawn_offset, calib.team_y_direction, calib.scheduled_spawn_invalid_point};
  for (const PointSpawn& r : records) {
    const Team team = r.team;
    const bool flying = def_of(r.card).flying_height > 0;
    PendingSpawn spawn;
    spawn.team = team;
    spawn.card = r.card;
    spawn.level = r.level;
    spawn.pos = scheduled_point(arena, laws, static_cast<int>(team), r.at, r.offset, flying);
    spawn.deploy_ms = r.deploy_ms;
    spawn.source = r.source;
    if (r.mode == 2) {
      spawn_queue.push_back(std::move(spawn));
      continue;
    }
    spawn.acquire_delay = r.mode == 0;
    spawn.first_update = first;
    release(std::move(spawn));
  }
}

}  // namespace kobrant
