#include "formation/spawn_points.hpp"

#include <algorithm>

#include "fixed/error.hpp"
#include "formation/formation_grid.hpp"
#include "formation/point_layout.hpp"
#include "formation/sine.hpp"

namespace kobrant {

using arena_fx::Vec2;
using namespace arena_fx;
using namespace arena_laws;

std::optional<Vec2> rider_arc_offset(RiderOffsetLaw law, const std::optional<RiderArc>& attach, std::int32_t shift_deg,
                                     std::int32_t span_deg, std::int32_t k, Vec2 facing) {
  if (law == RiderOffsetLaw::MountCentre || !attach) return std::nullopt;
  const std::int32_t f = attach->number < 2 ? 1 : attach->number;
  // Rider f - 1 stands at the shift, each earlier one span / f further along the arc.
  const std::int32_t along = mul(sub(sub(f, 1), k), span_deg) / f;
  const std::int32_t angle = add(add(add(facing_angle(facing), shift_deg), along), 180);
  return polar_offset(attach->radius, angle);
}

std::vector<Vec2> death_spawn_points(const Arena& arena, const DeathSpawnLaws& laws, int team, Vec2 at,
                                     const DeathSpawnShape& shape) {
  if (team != 0 && team != 1) internal_failure("team out of range");
  const std::int32_t n = std::max(shape.count, 1);
  std::vector<Vec2> points;
  if (shape.slide_ring) {
    std::int32_t r = shape.radius / 18;
    const bool step = laws.slide_birth == DeathSlideBirth::StepTowardEnd;
    if (!step) r = std::min(r, 250);
    if (shape.own_frame_ring) {
      points = ring_layout(arena.width, arena.height, team == 1, at, n, r);
    } else {
      points.reserve(static_cast<std::size_t>(n));
      for (std::int32_t k = 0; k < n; ++k) {
        const Vec2 o = ring_point(k, n, r);
        points.push_back({add(at.x, mul(18, o.x)), add(at.y, mul(18, o.y))});
      }
    }
    if (step) {
      if (laws.slide_step == nullptr) internal_failure("death slide step not supplied");
      for (Vec2& p : points) {
        const Vec2 to{sub(p.x, at.x) / 18, sub(p.y, at.y) / 18};
        const Vec2 s = laws.slide_step({0, 0}, to);
        p = {add(at.x, mul(18, s.x)), add(at.y, mul(18, s.y))};
      }
    }
  } else {
    Vec2 dir = shape.direction;
    if (dir.x == 0 && dir.y == 0) dir = team == 0 ? Vec2{0, 256} : Vec2{0, -256};
    const std::int32_t big_r = std::max(shape.radius, 0);
    const std::int32_t o = laws.ring_order == DeathSpawnRingOrder::ClientOneStepOn ? 1 : 0;
    points.reserve(static_cast<std::size_t>(n));
    switch (laws.layout) {
      case DeathSpawnLayout::FacingRing: {
        const std::int64_t len = std::max<std::int64_t>(isqrt(add64(mul64(dir.x, dir.x), mul64(dir.y, dir.y))), 1);
        const std::int64_t den = mul64(1024, len);
        for (std::int32_t k = 0; k < n; ++k) {
          const std::int32_t p = add(mul(add(o, k), 360) / n, shape.angle_shift);
          const std::int64_t cs = sin1024(add(p, 90));
          const std::int64_t sn = sin1024(p);
          const std::int64_t rx = sub64(mul64(dir.x, cs), mul64(dir.y, sn));
          const std::int64_t ry = add64(mul64(dir.x, sn), mul64(dir.y, cs));
          points.push_back({narrow(add64(at.x, mul64(big_r, rx) / den)), narrow(add64(at.y, mul64(big_r, ry) / den))});
        }
        break;
      }
      case DeathSpawnLayout::FacingRingRounded: {
        const std::int32_t a = facing_angle(dir);
        for (std::int32_t k = 0; k < n; ++k) {
          const Vec2 off = polar_offset(big_r, add(add(a, shape.angle_shift), mul(add(o, k), 360) / n));
          points.push_back({add(at.x, off.x), add(at.y, off.y)});
        }
        break;
      }
      case DeathSpawnLayout::EngineGridWithinRadius: {
        points = formation_grid(arena, team, shape.count, shape.grid_radius, shape.flying, at);
        for (Vec2& p : points) {
          const std::int64_t ex = std::int64_t{p.x} - at.x, ey = std::int64_t{p.y} - at.y;
          const std::int64_t q = add64(mul64(ex, ex), mul64(ey, ey));
          if (q <= mul64(big_r, big_r)) continue;
          const std::int64_t t = std::max<std::int64_t>(isqrt(q), 1);
          p = {narrow(at.x + mul64(ex, big_r) / t), narrow(at.y + mul64(ey, big_r) / t)};
        }
        break;
      }
    }
  }
  if (!shape.flying) {
    for (Vec2& p : points) {
      if (arena.is_passable_ground(p)) continue;
      if (auto land = nearest_passable_ground(arena, p, team == 1)) p = *land;
    }
  }
  return points;
}

Vec2 scheduled_point(const Arena& arena, const ScheduledPointLaws& laws, int team, Vec2 at, SpawnOffset offset,
                     bool no_eject) {
  if (team != 0 && team != 1) internal_failure("team out of range");
  Vec2 p;
  if (offset.kind == SpawnOffset::Kind::Relative) {
    Vec2 m = laws.relative == RelativeSpawnOffset::TilesOwnerFrame ? Vec2{mul(1000, offset.x), mul(1000, offset.y)}
                                                                   : Vec2{mul(-500, offset.x), mul(500, offset.y)};
    if (team == 1) m = {neg(m.x), neg(m.y)};
    p = {add(at.x, mul(18, m.x)), add(at.y, mul(18, m.y))};
  } else {
    // x moves toward the centre line; y with or against the side's forward.
    const bool left = at.x / 18 <= arena.width / 36;
    const bool along = team == static_cast<int>(laws.team_y);
    p = {left ? add(at.x, offset.x) : sub(at.x, offset.x), along ? add(at.y, offset.y) : sub(at.y, offset.y)};
  }
  // A quarter tile from every edge.
  if (arena.width < 9000 || arena.height < 9000) internal_failure("arena too small for scheduled points");
  p.x = std::clamp(p.x, 4500, arena.width - 4500);
  p.y = std::clamp(p.y, 4500, arena.height - 4500);
  if (!no_eject && laws.invalid == ScheduledSpawnInvalidPoint::ClampThenEjectToLand && !arena.is_passable_ground(p)) {
    if (auto land = nearest_passable_ground(arena, p, team == 1)) p = *land;
  }
  return p;
}

Vec2 free_point_near(const Arena& arena, const ScheduledPointLaws& laws, int team, Vec2 at, bool eject) {
  const Vec2 p = scheduled_point(arena, laws, team, at, {}, true);
  if (eject) return scheduled_point(arena, laws, team, at, {}, false);
  if (arena.is_passable_ground(p)) return p;
  if (auto land = nearest_land_grid(arena, p)) return *land;
  return p;
}

}  // namespace kobrant
