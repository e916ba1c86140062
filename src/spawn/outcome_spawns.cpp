// The units a landing projectile, a scheduled area or a bursting container leaves, queued when
// the Projectile phase applies its outcomes: never created here.
#include <algorithm>

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "formation/formation_grid.hpp"
#include "formation/point_layout.hpp"
#include "formation/ring_offsets.hpp"
#include "formation/spawn_points.hpp"
#include "spawn/burst_point.hpp"
#include "spawn/reap_lists.hpp"
#include "state/battle_state.hpp"
#include "state/records_text.hpp"

namespace kobrant {

// Each record becomes released units at laid-out points, with the first update set by calibration.
// Under EngineGrid the land grid decides how many points there are. Otherwise a ring of max(count,
// 1) offsets is laid in the placer's frame.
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
      // A red point is mirrored through the arena centre into the placer's own frame, laid out
      // there, and mirrored back below.
      const Vec2 own = red ? Vec2{checked_sub(arena.width, r.at.x), checked_sub(arena.height, r.at.y)} : r.at;
      const std::uint8_t lane_bits = nearest_lane(arena, own);
      // Packs the lane into bit 1 for left and bit 2 for right; both bits can be set.
      const std::uint8_t lane = static_cast<std::uint8_t>(((lane_bits & arena.bit_lane_left) != 0 ? 1 : 0) |
                                                          ((lane_bits & arena.bit_lane_right) != 0 ? 2 : 0));
      // The margin keeps members d grid units from every edge: with cell 900, d is 25 and x is
      // clamped to [25, width/18 - 25].
      const std::int32_t d = arena.cell / 36;
      const std::int32_t n = std::max(r.count, 1);
      const RingContext ring{n, 0, unit.collision_radius / 18, 0, 0, lane, calib.lane_id_based_deploy_sequence};
      const auto clamp = [](std::int32_t v, std::int32_t lo, std::int32_t hi) {
        // std::clamp is undefined when lo > hi, so an arena too small for the margin stops the run
        // here instead.
        if (lo > hi) internal_failure(fmt("min > max. min = {}, max = {}", lo, hi));
        return std::clamp(v, lo, hi);
      };
      for (std::int32_t k = 0; k < n; ++k) {
        const Vec2 o = member_offset(ring, k);
        const std::int32_t px = clamp(checked_add(own.x / 18, o.x), d, arena.width / 18 - d);
        const std::int32_t py = clamp(checked_add(own.y / 18, o.y), d, arena.height / 18 - d);
        Vec2 p{checked_mul(px, 18), checked_mul(py, 18)};
        if (red) p = Vec2{checked_sub(arena.width, p.x), checked_sub(arena.height, p.y)};
        // Ground units off the arena or on water move to the nearest passable ground, or keep the
        // point if none is found.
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

// Mode 2 goes to spawn_queue without the acquire delay or first-update flags being set. Every
// other mode is released, with mode 0 adding the acquire delay.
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

// Returns nothing unless the radius is positive, the shape slides on a ring and the slide aim law
// is FixedEndPoint. Otherwise it returns n points at radius/18 around `at`.
std::vector<Vec2> BattleState::spread_points(Team team, Vec2 at, const DeathSpawnShape& shape,
                                             std::int32_t radius) const {
  std::vector<Vec2> out;
  if (radius <= 0 || !shape.slide_ring || calib.death_slide_aim != DeathSlideAim::FixedEndPoint) return out;
  const std::int32_t n = std::max(shape.count, 1);
  const std::int32_t r = radius / 18;
  // A container's ring keeps its orientation in the placer's frame, as its members are laid.
  if (shape.own_frame_ring) return ring_layout(arena.width, arena.height, team == Team::Red, at, n, r);
  for (std::int32_t k = 0; k < n; ++k) out.push_back(Vec2::checked_add(at, from_native(ring_point(k, n, r))));
  return out;
}

void BattleState::apply_fuse_releases(std::span<const FuseRelease> records) {
  const DeathSpawnLaws laws = death_spawn_laws(calib);
  for (const FuseRelease& r : records) {
    const CardDef& container = def_of(r.card);
    if (!container.death_spawn) continue;
    const DeathSpawnDef& ds = *container.death_spawn;
    const auto level = unit_level(db(), r.card, ds.unit, std::nullopt, r.level);
    if (!level) internal_failure(fmt("death spawn level validated at deploy: {}", level.error()));
    const CardDef& unit = def_of(ds.unit);
    // The deploy time is the death spawn's own value if set, else 0 under the Zero law, else none.
    std::optional<std::int32_t> deploy = ds.deploy_time_ms;
    if (!deploy && calib.death_spawn_deploy_default == DeathSpawnDeployDefault::Zero) deploy = 0;
    const std::int32_t radius = ds.radius.value_or(0);
    // Sliding needs the ClientRingSlide law, a container with pushback and a troop unit.
    const bool slide = calib.death_spawn_pushback == DeathSpawnPushback::ClientRingSlide &&
                       container.death_spawn_pushback && unit.kind == CardKind::Troop;
    const DeathSpawnShape shape{Vec2{}, ds.count, unit.collision_radius, container.formation.spawn_angle_shift_deg,
                                radius, unit.flying_height > 0, slide, true};
    const Vec2 centre = container_burst_point(*this, r.team, r.at);
    const std::vector<Vec2> points = death_spawn_points(arena, laws, static_cast<int>(r.team), centre, shape);
    // The slides end around the point the container fell on, even when the burst was pushed aside.
    std::vector<Vec2> ends;
    // Only radii above 4500 slide. Smaller bursts release their units at the burst points without
    // slide fields.
    const bool slides = slide && radius > 4500;
    if (slides) ends = spread_points(r.team, r.at, shape, radius);
    for (std::size_t k = 0; k < points.size(); ++k) {
      PendingSpawn p;
      p.team = r.team;
      p.card = ds.unit;
      p.level = *level;
      p.pos = points[k];
      p.deploy_ms = deploy;
      p.source = r.card;
      p.acquire_delay = true;
      // Members of a container with pushback skip the first update at creation.
      p.first_update = !container.death_spawn_pushback;
      if (slides) {
        p.slide_centre = r.at;
        p.slide_radius = radius;
        p.slide_ticks = 4;  // whatever the slide-stop law: the cap a container's members keep
        // ends can be shorter than the points, or empty when spread_points declines; the member
        // then keeps no slide end.
        if (k < ends.size()) p.slide_end = ends[k];
      }
      release(std::move(p));
    }
  }
}

}  // namespace kobrant
