#pragma once
// Which building a walker's point stands in: the test the frame walk, its unit avoidance and the
// planners share. Points are in the mover's own frame.
#include <cstdint>
#include <optional>
#include <span>

#include "entity/entity_id.hpp"
#include "fixed/geometry.hpp"
#include "fixed/vec2.hpp"
#include "state/path_grid.hpp"

namespace kobrant::path {

// Whether o is the building the walker attacks: that one is no obstacle to it. A death bomb
// (slot below 0) is never attacked.
inline bool is_attacked(const Obstacle& o, std::optional<EntityId> attacked) {
  return attacked && o.slot >= 0 && static_cast<std::uint32_t>(o.slot) == attacked->index &&
         o.generation == attacked->generation;
}

// Whether p lies in a building widened by `radius`, the attacked one aside.
bool in_building(std::span<const Obstacle> obstacles, Vec2 p, std::int32_t radius, std::optional<EntityId> attacked);

}  // namespace kobrant::path
