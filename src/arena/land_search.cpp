// Searches for passable ground near a point that is not: a fixed offset grid, and the
// nearest cell edge along the point's column or row.
#include "arena/arena.hpp"
#include "fixed/checked.hpp"

namespace kobrant {

namespace {

bool dry_inside(const Arena& a, std::int64_t x, std::int64_t y) {
  if (x < 0 || y < 0 || x > a.width || y > a.height) return false;
  return (a.bits_at({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)}) & a.bit_water) == 0;
}

}  // namespace

std::optional<Vec2> nearest_land_grid(const Arena& arena, Vec2 p) {
  if (arena.is_passable_ground(p)) return p;
  // 18 offsets per axis, half a tile apart and never 0, compared in millitiles.
  std::optional<Vec2> best;
  std::int64_t best_d = 0;
  for (std::int64_t i = -8; i <= 9; ++i) {
    const std::int64_t mx = i * 500 - 250;
    for (std::int64_t j = -8; j <= 9; ++j) {
      const std::int64_t my = j * 500 - 250;
      const std::int64_t x = std::int64_t{p.x} + mx * 18;
      const std::int64_t y = std::int64_t{p.y} + my * 18;
      if (!dry_inside(arena, x, y)) continue;
      const std::int64_t d = mx * mx + my * my;
      if (!best || d < best_d) {
        best = Vec2{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
        best_d = d;
      }
    }
  }
  return best;
}

std::optional<Vec2> nearest_passable_ground(const Arena& arena, Vec2 p, bool red) {
  if (arena.is_passable_ground(p)) return p;
  const std::int64_t x = p.x;
  const std::int64_t y = p.y;
  const std::int64_t r0 = div_euclid(y, std::int64_t{arena.cell});
  const std::int64_t c0 = div_euclid(x, std::int64_t{arena.cell});
  // Each candidate is one subtile past a cell edge, so it touches one row (or column) only.
  // Along one direction the distance grows with k, so the first dry candidate is its best.
  struct Found {
    bool ok = false;
    std::int64_t d = 0;
    Vec2 at;
  };
  Found down, left, right, up;
  for (std::int64_t k = 0; k <= arena.rows && !up.ok; ++k) {
    const std::int64_t yy = (r0 + k) * arena.cell + 1;
    if (y < yy && yy <= arena.height && dry_inside(arena, x, yy))
      up = {true, yy - y, {p.x, static_cast<std::int32_t>(yy)}};
  }
  for (std::int64_t k = 0; k <= arena.rows && !down.ok; ++k) {
    const std::int64_t yy = (r0 - k) * arena.cell - 1;
    if (0 <= yy && yy < y && dry_inside(arena, x, yy))
      down = {true, y - yy, {p.x, static_cast<std::int32_t>(yy)}};
  }
  for (std::int64_t k = 0; k <= arena.cols && !right.ok; ++k) {
    const std::int64_t xx = (c0 + k) * arena.cell + 1;
    if (x < xx && xx <= arena.width && dry_inside(arena, xx, y))
      right = {true, xx - x, {static_cast<std::int32_t>(xx), p.y}};
  }
  for (std::int64_t k = 0; k <= arena.cols && !left.ok; ++k) {
    const std::int64_t xx = (c0 - k) * arena.cell - 1;
    if (0 <= xx && xx < x && dry_inside(arena, xx, y))
      left = {true, x - xx, {static_cast<std::int32_t>(xx), p.y}};
  }
  // Equal distances go by direction rank: Blue's order, and Red's seen through the centre.
  const Found* order_blue[4] = {&down, &left, &right, &up};
  const Found* order_red[4] = {&up, &right, &left, &down};
  const Found* const* order = red ? order_red : order_blue;
  const Found* best = nullptr;
  for (int i = 0; i < 4; ++i) {
    const Found* f = order[i];
    if (f->ok && (best == nullptr || f->d < best->d)) best = f;
  }
  if (best == nullptr) return std::nullopt;
  return best->at;
}

void move_onto_ground(const Arena& arena, std::span<Vec2> points, bool red) {
  for (Vec2& p : points) p = nearest_passable_ground(arena, p, red).value_or(p);
}

}  // namespace kobrant
