// The frame-planned walk's unit avoidance.
#include "path/frame_avoid.hpp"

#include <algorithm>
#include <tuple>

#include "combat/path_step.hpp"
#include "fixed/footprint.hpp"
#include "fixed/geometry.hpp"
#include "path/buildings.hpp"
#include "path/lane_flow.hpp"

namespace kobrant::path {

// Finds the neighbour that blocks a short probe toward steer, then returns a point beside it, or
// steer when nothing blocks or, for a ground walker, when neither side is open ground outside
// buildings.
Vec2 avoid_aim(const Arena& arena, const Walker& w, Vec2 steer, std::span<const FrameNeighbour> neighbours,
               std::span<const Obstacle> buildings, std::optional<EntityId> attacked) {
  const Vec2 cur = w.cur;
  const std::int64_t dx = std::int64_t{steer.x} - cur.x, dy = std::int64_t{steer.y} - cur.y;
  // With no direction to probe, or no neighbour, nothing can block.
  if ((dx == 0 && dy == 0) || neighbours.empty()) return steer;
  const std::int64_t sum = len2(dx, dy);
  // n is the steer distance, kept at least 1 because it divides below.
  const std::int64_t n = sum < 4 ? 1 : isqrt_exact(sum);
  // The probe reaches twice the speed plus half the radius, but never past steer. Speed 60 and
  // radius 500 give 370; steer 200 away gives 200.
  const std::int64_t look =
      std::min<std::int64_t>(n, checked_add(checked_mul<std::int64_t>(2, w.speed), std::int64_t{w.radius / 2}));
  // Scales the steer offset by look/n. With dx 300, dy 400, n 500 and look 370, the probe lands at
  // cur + (222, 296).
  const Vec2 probe{checked_add(cur.x, checked_cast<std::int32_t>(checked_mul(dx, look) / n)),
                   checked_add(cur.y, checked_cast<std::int32_t>(checked_mul(dy, look) / n))};

  const FrameNeighbour* blocker = nullptr;
  std::int64_t best_d = 0;
  // The nearest wins. Ties go by position, radius and key, then a teammate before a foe.
  const auto order = [](std::int64_t d, const FrameNeighbour& b) {
    return std::tuple{d, b.pos.x, b.pos.y, b.radius, key_of(b), !b.same_team};
  };
  for (const FrameNeighbour& nb : neighbours) {
    const std::int64_t ahead = checked_add(checked_mul(std::int64_t{nb.pos.x} - cur.x, dx),
                                           checked_mul(std::int64_t{nb.pos.y} - cur.y, dy));
    // A non-positive dot product puts the neighbour beside or behind the walker.
    if (ahead <= 0) continue;
    if (!Footprint::circle(nb.pos, nb.radius).blocks_segment(cur, probe, w.radius)) continue;
    const std::int64_t d = dist2(nb.pos, cur);
    if (!blocker || order(d, nb) < order(best_d, *blocker)) {
      blocker = &nb;
      best_d = d;
    }
  }
  if (!blocker) return steer;

  // Clearance: the blocker's radius plus one and a half of the walker's.
  const std::int64_t off = std::int64_t{blocker->radius} + w.radius + w.radius / 2;
  const Sides s = beside(arena, cur, Vec2::checked_sub(steer, cur), n, blocker->pos, off);
  Vec2 first = s.a, second = s.b;
  if (s.cross < 0) {
    std::swap(first, second);
  } else if (s.cross == 0) {
    // Dead ahead: the two units of a head-on meeting take opposite sides, by their keys.
    const Vec2 near = s.a_nearer_middle ? s.a : s.b, far = s.a_nearer_middle ? s.b : s.a;
    const bool mine_greater = w.key > key_of(*blocker);
    first = mine_greater ? far : near;
    second = mine_greater ? near : far;
  }
  // Flyers skip the ground and building checks.
  if (w.flying) return first;
  // A side inside a building would be pushed back out every tick, against the unit it passes.
  const auto free = [&](Vec2 p) { return open_ground(arena, p) && !in_building(buildings, p, w.radius, attacked); };
  if (free(first)) return first;
  if (free(second)) return second;
  // Neither side is free, so the walker keeps its own steer.
  return steer;
}

}  // namespace kobrant::path
