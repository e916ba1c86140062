#pragma once
// Geometry the lane walk and the diagonal model share: the river test, the pruning of waypoints
// that sit in a building, and the search for and the way around the first building ahead.
// Points are in the mover's own frame.
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "arena/arena.hpp"
#include "fixed/vec2.hpp"
#include "path/pathfinder.hpp"
#include "state/path_grid.hpp"

namespace kobrant::path {

// Whether the straight line a-b touches a water cell, sampled every quarter cell.
bool crosses_water(const Arena& arena, Vec2 a, Vec2 b);

// Drops, in place, every point that lies in a building widened by the mover's radius.
void prune_blocked(std::vector<Vec2>& route, std::span<const Obstacle> obstacles, const NavRequest& req);

// Whether p lies within reach of the obstacle's bounding circle.
bool near_obstacle(std::int32_t reach, Vec2 p, const Obstacle& o);

// The nearest building within reach of `from` that blocks the segment from-to for a body of
// radius seg_r; null when none does.
const Obstacle* first_blocking(std::span<const Obstacle> obstacles, Vec2 from, Vec2 to, std::int32_t seg_r,
                               std::int32_t reach, const NavRequest& req);

// The two points `off` from a body's centre across the line of travel d out of `from`
// (n = |d|, at least 1), and which side of that line the centre lies on.
struct Sides {
  Vec2 a;
  Vec2 b;
  std::int64_t cross = 0;  // > 0: pass by a; < 0: by b; 0: dead ahead
  bool a_nearer_middle = true;  // a's x is as near the arena's middle column as b's, or nearer
};
Sides beside(const Arena& arena, Vec2 from, Vec2 d, std::int64_t n, Vec2 centre, std::int64_t off);

// Whether a walker may aim at p: inside the arena's closed box and off the water.
bool open_ground(const Arena& arena, Vec2 p);

// The y a crossing from `from` toward `to` enters its bridge at, then the one it leaves it at:
// a cell beyond each edge of the river band.
std::pair<std::int32_t, std::int32_t> banks(const Arena& arena, Vec2 from, Vec2 to);
bool in_river_band(const Arena& arena, Vec2 p);

// The point beside the obstacle to walk at instead of `toward`.
Vec2 detour_point(const Arena& arena, Vec2 from, Vec2 toward, const Obstacle& o, std::int32_t radius);

}  // namespace kobrant::path
