// The diagonal model: over the bridge of the shortest whole trip, with detours seen ahead.
#include <cstdlib>

#include "fixed/checked.hpp"
#include "fixed/geometry.hpp"
#include "path/buildings.hpp"
#include "path/lane_flow.hpp"

namespace kobrant::path {

namespace {

// A leg gets at most this many detours at one plan.
constexpr int kDetoursPerLeg = 3;

// Whether p lies ahead of a on the way from a to c.
bool ahead(Vec2 a, Vec2 p, Vec2 c) {
  return checked_add(checked_mul(std::int64_t{p.x} - a.x, std::int64_t{c.x} - a.x),
                     checked_mul(std::int64_t{p.y} - a.y, std::int64_t{c.y} - a.y)) > 0;
}

}  // namespace

std::vector<Vec2> diagonal_plan(const PlanContext& ctx, const NavRequest& req) {
  if (req.flying) return {req.target_pos};
  const Arena& arena = ctx.arena;
  std::vector<Vec2> corners;
  corners.reserve(3);
  if (!arena.bridges.empty() && crosses_water(arena, req.pos, req.target_pos)) {
    const auto [entry, exit] = banks(arena, req.pos, req.target_pos);
    const bool in_band = in_river_band(arena, req.pos);
    const std::int64_t over = std::abs(std::int64_t{entry} - exit);
    std::int32_t best_x = 0;
    std::int64_t best = -1;
    for (const Bridge& b : arena.bridges) {
      const Vec2 off{b.center_x, exit};
      std::int64_t cost = isqrt(dist2(off, req.target_pos));
      cost = in_band ? checked_add(cost, isqrt(dist2(req.pos, off)))
                     : checked_add(cost, checked_add(isqrt(dist2(req.pos, Vec2{b.center_x, entry})), over));
      if (best < 0 || cost < best) {
        best = cost;
        best_x = b.center_x;
      }
    }
    if (!in_band) corners.push_back({best_x, entry});
    corners.push_back({best_x, exit});
  }
  // A bridge corner inside a building cannot be reached: legs toward it, or from it, only flip
  // from one side of the building to the other.
  std::erase_if(corners, [&](Vec2 c) { return in_building(ctx.obstacles, c, req.radius, req.ignore); });
  corners.push_back(req.target_pos);

  const std::int32_t r = req.radius;
  const std::int32_t seg_r = checked_add(r, r / 2);
  const std::int32_t sight = req.sight_range;
  std::vector<Vec2> route;
  route.reserve(corners.size() * (kDetoursPerLeg + 1));
  Vec2 cur = req.pos;
  for (const Vec2 c : corners) {
    Vec2 a = cur;
    for (int k = 0; k < kDetoursPerLeg; ++k) {
      const std::int64_t d = isqrt(dist2(c, a));
      if (d >= sight) break;
      const Obstacle* o =
          first_blocking(ctx.obstacles, a, c, seg_r, checked_cast<std::int32_t>(sight - d), req);
      if (!o) break;
      const Vec2 p = detour_point(arena, a, c, *o, r);
      // A leg that starts beside a building or past it only grazes it: a point beside its centre
      // would send the walker back the way it came. It walks the leg as it is, and the building's
      // edge carries it along.
      if (!ahead(a, p, c)) break;
      route.push_back(p);
      a = p;
    }
    route.push_back(c);
    cur = c;
  }
  route.pop_back();
  prune_blocked(route, ctx.obstacles, req);
  route.push_back(req.target_pos);
  return route;
}

}  // namespace kobrant::path
