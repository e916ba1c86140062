/*
 * Lays n members on a near-square grid of m columns, 2 x radius apart with every row centred on
 * the given point, negating offsets for team 1; grid_points_on_land then hands ground points to
 * move_onto_ground.
 */
#include "formation/formation_grid.hpp"

#include <algorithm>

#include "fixed/checked.hpp"
#include "fixed/geometry.hpp"

namespace kobrant {

std::vector<Vec2> formation_grid(const Arena& arena, int team, std::int32_t n, std::int32_t radius, bool flying,
                                 Vec2 centre) {
  // Fewer than two, zero and negatives included, still yields the one centre point.
  if (n < 2) return {centre};
  std::int32_t m = checked_cast<std::int32_t>(isqrt(n));
  // m is the ceiling of the root: n 5 gives m 3 and 2 rows.
  if (checked_mul(m, m) < n) m = checked_add(m, 1);
  const std::int32_t rows = (n + m - 1) / m;
  std::vector<Vec2> out;
  out.reserve(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t a = i / m;
    const std::int32_t j = i % m;
    // b counts this row's members, so a short last row is centred too: b 2 puts j 0 and 1 at
    // -radius and +radius.
    const std::int32_t b = std::min(checked_sub(n, checked_mul(m, a)), m);
    std::int64_t ox = checked_mul<std::int64_t>(checked_sub(checked_add(checked_mul(2, j), 1), b), radius);
    std::int64_t oy = checked_mul<std::int64_t>(checked_sub(checked_sub(rows, 1), checked_mul(2, a)), radius);
    if (team == 1) {
      ox = -ox;
      oy = -oy;
    }
    Vec2 p = arena.held_inside(centre.x + ox, centre.y + oy);
    if (!flying && (arena.bits_at(p) & arena.bit_water) != 0) p = centre;
    out.push_back(p);
  }
  return out;
}

std::vector<Vec2> grid_points_on_land(const Arena& arena, int team, std::int32_t n, std::int32_t radius,
                                      bool flying, Vec2 centre) {
  std::vector<Vec2> points = formation_grid(arena, team, n, radius, flying, centre);
  if (!flying) move_onto_ground(arena, points, team == 1);
  return points;
}

}  // namespace kobrant
