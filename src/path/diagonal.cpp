// The diagonal model: over the bridge of the shortest whole trip, with detours seen ahead.
#include <cstdlib>
#include <optional>

#include "fixed/checked.hpp"
#include "fixed/geometry.hpp"
#include "path/buildings.hpp"
#include "path/lane_flow.hpp"

namespace kobrant::path {

namespace {

// A leg gets at most this many detours at one plan.
constexpr int kDetoursPerLeg = 3;

// Where a walker enters bridge b when the corner on its centre line lies in a building: the point
// on the river's near edge, within the bridge, nearest the centre line and clear of every building,
// on the walker's side first; none when the buildings cover the whole mouth. A building beside the
// mouth leaves a way in beside it; without that point the walker's leg would run straight at the
// far corner, over the water beside the bridge, and the bank would hold it.
std::optional<Vec2> clear_mouth(const PlanContext& ctx, const NavRequest& req, const Bridge& b,
                                std::int32_t edge_y) {
  const std::int32_t step = ctx.arena.cell / 4;
  const bool west_first = req.pos.x <= b.center_x;
  for (std::int32_t k = 0; k <= (b.x_max - b.x_min) / 2 / step; ++k) {
    for (const bool west : {west_first, !west_first}) {
      const Vec2 q{west ? b.center_x - k * step : b.center_x + k * step, edge_y};
      if (q.x >= b.x_min && q.x <= b.x_max && !in_building(ctx.obstacles, q, req.radius, req.ignore)) return q;
    }
  }
  return std::nullopt;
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
    const auto cost_of = [&](const Bridge& b) {
      const Vec2 off{b.center_x, exit};
      const std::int64_t cost = isqrt(dist2(off, req.target_pos));
      return in_band ? checked_add(cost, isqrt(dist2(req.pos, off)))
                     : checked_add(cost, checked_add(isqrt(dist2(req.pos, Vec2{b.center_x, entry})), over));
    };
    const Bridge* bridge = nullptr;
    std::int64_t best = -1;
    for (const Bridge& b : arena.bridges) {
      const std::int64_t cost = cost_of(b);
      if (best < 0 || cost < best) {
        best = cost;
        bridge = &b;
      }
    }
    if (!in_band) {
      const std::int32_t near_edge = entry < exit ? arena.water_y_min : arena.water_y_max;
      const auto mouth_of = [&](const Bridge& b) -> std::optional<Vec2> {
        const Vec2 corner{b.center_x, entry};
        return in_building(ctx.obstacles, corner, req.radius, req.ignore) ? clear_mouth(ctx, req, b, near_edge)
                                                                          : corner;
      };
      std::optional<Vec2> mouth = mouth_of(*bridge);
      if (!mouth) {
        // Buildings cover the whole mouth: no walker gets onto this bridge but through them, so it
        // takes the cheapest bridge it can enter, and only when there is none walks at the far
        // corner as it would.
        const Bridge* open = nullptr;
        std::int64_t open_cost = -1;
        for (const Bridge& b : arena.bridges) {
          if (&b == bridge) continue;
          const std::int64_t cost = cost_of(b);
          if (open_cost >= 0 && cost >= open_cost) continue;
          if (const std::optional<Vec2> m = mouth_of(b)) {
            open = &b;
            open_cost = cost;
            mouth = m;
          }
        }
        if (open) bridge = open;
      }
      if (mouth) corners.push_back(*mouth);
    }
    corners.push_back({bridge->center_x, exit});
  }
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
      if (p == a) break;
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
