// The lane flow model: down the lane, over the nearer bridge, around the first building ahead.
#include "path/lane_flow.hpp"

#include <algorithm>
#include <tuple>
#include <variant>

#include "fixed/checked.hpp"
#include "fixed/geometry.hpp"
#include "path/buildings.hpp"

namespace kobrant::path {

namespace {

// a + d × i / n on each axis, truncating.
Vec2 sample_along(Vec2 a, std::int64_t dx, std::int64_t dy, std::int64_t i, std::int64_t n) {
  // The products are overflow-checked, and n must be positive. Both callers pass n ≥ 1.
  return Vec2{checked_cast<std::int32_t>(a.x + checked_mul(dx, i) / n),
              checked_cast<std::int32_t>(a.y + checked_mul(dy, i) / n)};
}

// Whether p may lie within reach of the obstacle, judged with a bound of its bounding radius
// that needs no square root: most buildings are far from a walker, and this turns them away
// before the exact test.
bool maybe_near(std::int32_t reach, Vec2 p, const Obstacle& o) {
  // A negative reach lets every obstacle through to the exact test.
  if (reach < 0) return true;
  std::int64_t bound = 0;
  if (const auto* c = std::get_if<Footprint::Circle>(&o.footprint.shape)) {
    bound = c->radius;
  } else {
    const Rect& b = std::get<Footprint::Box>(o.footprint.shape).rect;
    // Half the width plus half the height, plus 3, is never less than half the diagonal. A 400 by
    // 200 box gives 303 against a half-diagonal of about 224.
    bound = (std::int64_t{b.max.x} - b.min.x) / 2 + (std::int64_t{b.max.y} - b.min.y) / 2 + 3;
  }
  return square64(checked_add(std::int64_t{reach}, bound)) >= dist2(p, o.centre());
}

auto blocking_key(const Obstacle& o, Vec2 from) {
  const Vec2 c = o.centre();
  // Tuples compare in order: the nearest centre first, then coordinates and the other fields. A
  // friendly obstacle sorts before a foe because !friendly is false for it.
  return std::make_tuple(dist2(from, c), c.x, c.y, o.footprint.bounding_radius(),
                         static_cast<std::uint64_t>(o.spawn_tick), o.card, o.level, o.hp, o.team_seq, !o.friendly);
}

}  // namespace

bool crosses_water(const Arena& arena, Vec2 a, Vec2 b) {
  // Both ends on the same side outside the band cannot cross water.
  if ((a.y < arena.water_y_min && b.y < arena.water_y_min) || (a.y > arena.water_y_max && b.y > arena.water_y_max))
    return false;
  const std::int64_t s = arena.cell / 4 < 2 ? 1 : arena.cell / 4;
  // Samples are a quarter cell apart, with a spacing of at least 1, from a up to just short of b;
  // b itself is tested last. With cells of 500 and a distance of 1000, the spacing is 125 and
  // there are 9 samples.
  const std::int64_t n = isqrt(dist2(b, a)) / s + 1;
  const std::int64_t dx = std::int64_t{b.x} - a.x, dy = std::int64_t{b.y} - a.y;
  for (std::int64_t i = 0; i < n; ++i)
    if (arena.bits_at(sample_along(a, dx, dy, i, n)) & arena.bit_water) return true;
  return (arena.bits_at(b) & arena.bit_water) != 0;
}

void prune_blocked(std::vector<Vec2>& route, std::span<const Obstacle> obstacles, const NavRequest& req) {
  // Waypoints that lie inside a building widened by the mover's radius are removed, skipping
  // buildings in req.ignore.
  std::erase_if(route, [&](Vec2 p) { return in_building(obstacles, p, req.radius, req.ignore); });
}

bool near_obstacle(std::int32_t reach, Vec2 p, const Obstacle& o) {
  const std::int64_t r = checked_add(std::int64_t{reach}, std::int64_t{o.footprint.bounding_radius()});
  return square64(r) >= dist2(p, o.centre());
}

// The cheap bound, the exact reach and the segment test run in that order. Among the blockers, the
// smallest blocking_key wins, so the result does not depend on obstacle order.
const Obstacle* first_blocking(std::span<const Obstacle> obstacles, Vec2 from, Vec2 to, std::int32_t seg_r,
                               std::int32_t reach, const NavRequest& req) {
  const Obstacle* best = nullptr;
  for (const Obstacle& o : obstacles) {
    if (is_attacked(o, req.ignore) || !maybe_near(reach, from, o) || !near_obstacle(reach, from, o) ||
        !o.footprint.blocks_segment(from, to, seg_r))
      continue;
    if (!best || blocking_key(o, from) < blocking_key(*best, from)) best = &o;
  }
  return best;
}

// Both side points sit off from the centre across d, scaled by off / n. Heading +y with d = (0,
// n), a lies at +x of the centre and b at -x. cross is positive when the centre lies at lower x
// than from.
Sides beside(const Arena& arena, Vec2 from, Vec2 d, std::int64_t n, Vec2 centre, std::int64_t off) {
  const std::int64_t qx = checked_mul(off, std::int64_t{d.y}) / n;
  const std::int64_t qy = checked_mul(off, std::int64_t{d.x}) / n;
  Sides s;
  s.a = Vec2{checked_cast<std::int32_t>(centre.x + qx), checked_cast<std::int32_t>(centre.y - qy)};
  s.b = Vec2{checked_cast<std::int32_t>(centre.x - qx), checked_cast<std::int32_t>(centre.y + qy)};
  s.cross = checked_sub(checked_mul(std::int64_t{d.x}, std::int64_t{centre.y} - from.y),
                        checked_mul(std::int64_t{d.y}, std::int64_t{centre.x} - from.x));
  const std::int64_t mid = arena.width / 2;
  const auto off_middle = [mid](Vec2 p) { return p.x > mid ? p.x - mid : mid - p.x; };
  s.a_nearer_middle = off_middle(s.a) <= off_middle(s.b);
  return s;
}

bool open_ground(const Arena& arena, Vec2 p) {
  return p.x >= 0 && p.y >= 0 && p.x <= arena.width && p.y <= arena.height &&
         (arena.bits_at(p) & arena.bit_water) == 0;
}

Vec2 detour_point(const Arena& arena, Vec2 from, Vec2 toward, const Obstacle& o, std::int32_t radius) {
  // The clearance is the bounding radius plus one and a half mover radii. n is at least 1 so that
  // toward == from cannot divide by zero.
  const std::int64_t off = std::int64_t{o.footprint.bounding_radius()} + radius + radius / 2;
  const Vec2 d = Vec2::checked_sub(toward, from);
  const std::int64_t n = std::max<std::int64_t>(isqrt(len2(d)), 1);
  const Sides s = beside(arena, from, d, n, o.centre(), off);
  // A head-on hit (cross 0) goes round on the side nearer the arena's middle. A side point in
  // water or off the arena gives way to the other side, and the first is returned when neither is
  // open.
  const bool a_first = s.cross > 0 || (s.cross == 0 && s.a_nearer_middle);
  const Vec2 first = a_first ? s.a : s.b;
  const Vec2 second = a_first ? s.b : s.a;
  if (open_ground(arena, first)) return first;
  if (open_ground(arena, second)) return second;
  return first;
}

std::pair<std::int32_t, std::int32_t> banks(const Arena& arena, Vec2 from, Vec2 to) {
  // Each bank lies one cell beyond the water band. Travelling toward smaller y enters at the high
  // bank and leaves at the low one.
  const std::int32_t low = checked_sub(arena.water_y_min, arena.cell);
  const std::int32_t high = checked_add(arena.water_y_max, arena.cell);
  return to.y < from.y ? std::pair{high, low} : std::pair{low, high};
}

bool in_river_band(const Arena& arena, Vec2 p) { return p.y >= arena.water_y_min && p.y <= arena.water_y_max; }

std::vector<Vec2> lane_flow_plan(const PlanContext& ctx, const NavRequest& req) {
  const Arena& arena = ctx.arena;
  if (req.flying || !crosses_water(arena, req.pos, req.target_pos)) return {req.target_pos};
  // A mover in the right half (2x > width) takes bridge 1; otherwise it takes bridge 0.
  const std::size_t k = checked_mul(std::int64_t{req.pos.x}, std::int64_t{2}) > arena.width ? 1 : 0;
  if (k >= arena.bridges.size()) internal_failure("bridge index out of range");
  const std::int32_t bx = arena.bridges[k].center_x;
  const auto [entry, exit] = banks(arena, req.pos, req.target_pos);
  std::vector<Vec2> route;
  route.reserve(4);
  // A mover already in the band heads straight for the far bank. Otherwise it lines up with the
  // bridge, reaches the near bank, and then crosses.
  if (in_river_band(arena, req.pos)) {
    route.push_back({bx, exit});
  } else {
    route.assign({{bx, req.pos.y}, {bx, entry}, {bx, exit}});
  }
  prune_blocked(route, ctx.obstacles, req);
  // The target is appended after pruning, so it always ends the route.
  route.push_back(req.target_pos);
  return route;
}

Vec2 lane_flow_steer(const PlanContext& ctx, const NavRequest& req, Vec2 waypoint) {
  if (req.flying || waypoint == req.pos) return waypoint;
  const Vec2 d = Vec2::checked_sub(waypoint, req.pos);
  const std::int64_t n = isqrt(len2(d));
  // The look-ahead is twice the speed plus half the radius, capped at the waypoint's distance.
  // With speed 60 and radius 400 it is 320. n ≥ 1 here because waypoint differs from pos.
  const std::int64_t look =
      std::min(n, checked_add(checked_mul(std::int64_t{req.speed}, std::int64_t{2}), std::int64_t{req.radius / 2}));
  const Vec2 ahead = sample_along(req.pos, d.x, d.y, look, n);
  const Obstacle* o = first_blocking(ctx.obstacles, req.pos, ahead, req.radius,
                                     checked_cast<std::int32_t>(look + req.radius), req);
  return o ? detour_point(ctx.arena, req.pos, waypoint, *o, req.radius) : waypoint;
}

}  // namespace kobrant::path
