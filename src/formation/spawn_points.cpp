/*
 * Places units that appear outside a deploy, in subtiles, with the laws choosing each layout.
 * Riders sit on an arc behind the mount's facing. Death spawns form a slide ring, a facing ring or
 * a clipped grid, and their ground members are moved onto ground last. Scheduled points are
 * offset, clamped from the edges and may be ejected to passable ground; free_point_near reuses
 * scheduled_point.
 */
#include "formation/spawn_points.hpp"

#include <algorithm>

#include "fixed/checked.hpp"
#include "fixed/error.hpp"
#include "fixed/geometry.hpp"
#include "formation/formation_grid.hpp"
#include "formation/point_layout.hpp"
#include "formation/sine.hpp"

namespace kobrant {

using namespace arena_laws;

std::optional<Vec2> rider_arc_offset(RiderOffsetLaw law, const std::optional<RiderArc>& attach, std::int32_t shift_deg,
                                     std::int32_t span_deg, std::int32_t k, Vec2 facing) {
  if (law == RiderOffsetLaw::MountCentre || !attach) return std::nullopt;
  const std::int32_t f = attach->number < 2 ? 1 : attach->number;
  // Rider f - 1 stands at the shift, each earlier one span / f further along the arc.
  const std::int32_t along = checked_mul(checked_sub(checked_sub(f, 1), k), span_deg) / f;
  const std::int32_t angle = checked_add(checked_add(checked_add(facing_angle(facing), shift_deg), along), 180);
  return polar_offset(attach->radius, angle);
}

std::vector<Vec2> death_spawn_points(const Arena& arena, const DeathSpawnLaws& laws, int team, Vec2 at,
                                     const DeathSpawnShape& shape) {
  if (team != 0 && team != 1) internal_failure("team out of range");
  const std::int32_t n = std::max(shape.count, 1);
  std::vector<Vec2> points;
  if (shape.slide_ring) {
    // The radius is converted to native units. It is capped at 250 unless each point is later
    // stepped by slide_step.
    std::int32_t r = shape.radius / 18;
    const bool step = laws.slide_birth == DeathSlideBirth::StepTowardEnd;
    if (!step) r = std::min(r, 250);
    if (shape.own_frame_ring) {
      points = ring_layout(arena.width, arena.height, team == 1, at, n, r);
    } else {
      points.reserve(static_cast<std::size_t>(n));
      for (std::int32_t k = 0; k < n; ++k) {
        points.push_back(Vec2::checked_add(at, from_native(ring_point(k, n, r))));
      }
    }
    if (step) {
      if (laws.slide_step == nullptr) internal_failure("death slide step not supplied");
      for (Vec2& p : points) {
        // Each point's native offset from at is passed as a step target from the origin, and the
        // step's result replaces the offset.
        const Vec2 s = laws.slide_step({0, 0}, to_native(Vec2::checked_sub(p, at)));
        p = Vec2::checked_add(at, from_native(s));
      }
    }
  } else {
    Vec2 dir = shape.direction;
    // A zero direction becomes the team's forward: +y for team 0, -y for team 1.
    if (dir.x == 0 && dir.y == 0) dir = team == 0 ? Vec2{0, 256} : Vec2{0, -256};
    const std::int32_t big_r = std::max(shape.radius, 0);
    // With o = 1, the first member sits at 360 / n rather than at the facing itself.
    const std::int32_t o = laws.ring_order == DeathSpawnRingOrder::ClientOneStepOn ? 1 : 0;
    points.reserve(static_cast<std::size_t>(n));
    switch (laws.layout) {
      case DeathSpawnLayout::FacingRing: {
        const std::int64_t dx = dir.x, dy = dir.y;
        const std::int64_t len = std::max<std::int64_t>(isqrt(len2(dir)), 1);
        // The rotated direction is scaled by big_r / (1024 |dir|). For dir (0, 256) and p = 90: cs
        // = 0, sn = 1024, rx = -262144, den = 262144, so the point is at.x - big_r, at.y.
        const std::int64_t den = checked_mul(std::int64_t{1024}, len);
        auto at_scaled = [&](std::int32_t base, std::int64_t v) {
          return checked_cast<std::int32_t>(checked_add(std::int64_t{base}, checked_mul<std::int64_t>(big_r, v) / den));
        };
        for (std::int32_t k = 0; k < n; ++k) {
          const std::int32_t p = checked_add(checked_mul(checked_add(o, k), 360) / n, shape.angle_shift);
          const std::int64_t cs = sin1024(checked_add(p, 90));
          const std::int64_t sn = sin1024(p);
          const std::int64_t rx = checked_sub(checked_mul(dx, cs), checked_mul(dy, sn));
          const std::int64_t ry = checked_add(checked_mul(dx, sn), checked_mul(dy, cs));
          points.push_back({at_scaled(at.x, rx), at_scaled(at.y, ry)});
        }
        break;
      }
      case DeathSpawnLayout::FacingRingRounded: {
        // The facing is rounded to a whole degree first, and polar_offset then rounds each axis to
        // native units.
        const std::int32_t a = facing_angle(dir);
        for (std::int32_t k = 0; k < n; ++k) {
          const std::int32_t step = checked_mul(checked_add(o, k), 360) / n;
          const std::int32_t angle = checked_add(checked_add(a, shape.angle_shift), step);
          points.push_back(Vec2::checked_add(at, polar_offset(big_r, angle)));
        }
        break;
      }
      case DeathSpawnLayout::EngineGridWithinRadius: {
        points = formation_grid(arena, team, shape.count, shape.grid_radius, shape.flying, at);
        // Grid points farther than big_r are pulled along their ray onto the circle, while points
        // inside or on it are kept. Offset (300, 400) with big_r 250 gives t = 500 and (150, 200).
        for (Vec2& p : points) {
          const std::int64_t ex = std::int64_t{p.x} - at.x, ey = std::int64_t{p.y} - at.y;
          const std::int64_t q = len2(ex, ey);
          if (q <= square64(big_r)) continue;
          const std::int64_t t = std::max<std::int64_t>(isqrt(q), 1);
          p = {checked_cast<std::int32_t>(at.x + checked_mul<std::int64_t>(ex, big_r) / t),
               checked_cast<std::int32_t>(at.y + checked_mul<std::int64_t>(ey, big_r) / t)};
        }
        break;
      }
    }
  }
  if (!shape.flying) move_onto_ground(arena, points, team == 1);
  return points;
}

Vec2 scheduled_point(const Arena& arena, const ScheduledPointLaws& laws, int team, Vec2 at, SpawnOffset offset,
                     bool no_eject) {
  if (team != 0 && team != 1) internal_failure("team out of range");
  Vec2 p;
  if (const auto* rel = std::get_if<SpawnOffsetRelative>(&offset)) {
    Vec2 m = laws.relative == RelativeSpawnOffset::TilesOwnerFrame
                 ? Vec2{checked_mul(1000, rel->x), checked_mul(1000, rel->y)}
                 : Vec2{checked_mul(-500, rel->x), checked_mul(500, rel->y)};
    // Team 1 negates both axes, so the offset reads in the owner's frame.
    if (team == 1) m = {checked_neg(m.x), checked_neg(m.y)};
    p = Vec2::checked_add(at, from_native(m));
  } else {
    // x moves toward the centre line; y with or against the side's forward.
    const auto& wall = std::get<SpawnOffsetMirroredToWall>(offset);
    const bool left = at.x / 18 <= arena.width / 36;
    const bool along = team == static_cast<int>(laws.team_y);
    p = {left ? checked_add(at.x, wall.dx) : checked_sub(at.x, wall.dx),
         along ? checked_add(at.y, wall.dy) : checked_sub(at.y, wall.dy)};
  }
  // A quarter tile from every edge.
  if (arena.width < 9000 || arena.height < 9000) internal_failure("arena too small for scheduled points");
  p.x = std::clamp(p.x, 4500, arena.width - 4500);
  p.y = std::clamp(p.y, 4500, arena.height - 4500);
  if (!no_eject && laws.invalid == ScheduledSpawnInvalidPoint::ClampThenEjectToLand)
    p = nearest_passable_ground(arena, p, team == 1).value_or(p);
  return p;
}

Vec2 free_point_near(const Arena& arena, const ScheduledPointLaws& laws, int team, Vec2 at, bool eject) {
  // The first call never ejects. With eject set, the point is recomputed, and the law still
  // decides whether ejection happens. Without eject, the clamped point moves to the nearest land
  // grid point if one exists.
  const Vec2 p = scheduled_point(arena, laws, team, at, {}, true);
  if (eject) return scheduled_point(arena, laws, team, at, {}, false);
  return nearest_land_grid(arena, p).value_or(p);
}

}  // namespace kobrant
