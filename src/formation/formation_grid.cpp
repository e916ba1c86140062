#include "formation/formation_grid.hpp"

#include <algorithm>

namespace kobrant {

using arena_fx::Vec2;
using namespace arena_fx;

std::vector<Vec2> formation_grid(const Arena& arena, int team, std::int32_t n, std::int32_t radius, bool flying,
                                 Vec2 centre) {
  if (n < 2) return {centre};
  std::int32_t m = narrow(isqrt(n));
  if (mul(m, m) < n) m = add(m, 1);
  const std::int32_t rows = (n + m - 1) / m;
  std::vector<Vec2> out;
  out.reserve(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t a = i / m;
    const std::int32_t j = i % m;
    const std::int32_t b = std::min(sub(n, mul(m, a)), m);
    std::int64_t ox = mul64(sub(add(mul(2, j), 1), b), radius);
    std::int64_t oy = mul64(sub(sub(rows, 1), mul(2, a)), radius);
    if (team == 1) {
      ox = -ox;
      oy = -oy;
    }
    Vec2 p{narrow(std::clamp<std::int64_t>(centre.x + ox, 0, std::max(arena.width, 0))),
           narrow(std::clamp<std::int64_t>(centre.y + oy, 0, std::max(arena.height, 0)))};
    if (!flying && (arena.bits_at(p) & arena.bit_water) != 0) p = centre;
    out.push_back(p);
  }
  return out;
}

std::vector<Vec2> grid_points_on_land(const Arena& arena, int team, std::int32_t n, std::int32_t radius,
                                      bool flying, Vec2 centre) {
  std::vector<Vec2> points = formation_grid(arena, team, n, radius, flying, centre);
  if (flying) return points;
  for (Vec2& p : points) {
    if (arena.is_passable_ground(p)) continue;
    if (auto land = nearest_passable_ground(arena, p, team == 1)) p = *land;
  }
  return points;
}

}  // namespace kobrant
