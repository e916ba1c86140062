#pragma once
// The way out of a pocket a walker's plan cannot see: a step along the face of the building it is
// pushed against. Points are in the walker's own frame.
#include <cstdint>
#include <optional>
#include <variant>

#include "fixed/checked.hpp"
#include "fixed/geometry.hpp"
#include "state/path_grid.hpp"

namespace kobrant::path {

// A step of `speed` from `start` along the face of building `o`, the way nearer `goal` first,
// the first one `barred(to)` lets through; none when both are barred. The goal chooses rather
// than the route's next point, which may change sides as the walker crosses a cell line.
template <class Barred>
std::optional<Vec2> slide_along(const Obstacle& o, Vec2 start, Vec2 goal, std::int32_t speed, Barred&& barred) {
  Vec2 contact = o.centre();
  if (const auto* box = std::get_if<Footprint::Box>(&o.footprint.shape); box && box->rect.nearest(start) != start)
    contact = box->rect.nearest(start);
  const std::int64_t nx = std::int64_t{start.x} - contact.x, ny = std::int64_t{start.y} - contact.y;
  const std::int64_t len = isqrt(len2(nx, ny));
  if (len == 0) return std::nullopt;
  std::int64_t tx = -ny, ty = nx;
  if (checked_add(checked_mul(tx, std::int64_t{goal.x} - start.x), checked_mul(ty, std::int64_t{goal.y} - start.y)) < 0) {
    tx = -tx;
    ty = -ty;
  }
  for (int way = 0; way < 2; ++way, tx = -tx, ty = -ty) {
    const Vec2 to{checked_cast<std::int32_t>(start.x + checked_mul(tx, std::int64_t{speed}) / len),
                  checked_cast<std::int32_t>(start.y + checked_mul(ty, std::int64_t{speed}) / len)};
    if (!barred(to)) return to;
  }
  return std::nullopt;
}

}  // namespace kobrant::path
