// Which building a walker's point stands in (path/buildings.hpp).
#include "path/buildings.hpp"

#include <algorithm>

#include "fixed/geometry.hpp"

namespace kobrant::path {

bool in_building(std::span<const Obstacle> obstacles, Vec2 p, std::int32_t radius, std::optional<EntityId> attacked) {
  return std::ranges::any_of(obstacles, [&](const Obstacle& o) {
    return !is_attacked(o, attacked) && shape_within_reach(o.footprint, p, radius);
  });
}

}  // namespace kobrant::path
