#pragma once
// The square-grid layout: n members one collision diameter apart, centred on a point.
// Also used for death spawns and spawner emissions.
#include <cstdint>
#include <vector>

#include "arena/arena.hpp"

namespace kobrant {

// Row 0 is the farthest forward in the side's frame; a ground member on water stands on the
// centre instead.
std::vector<Vec2> formation_grid(const Arena& arena, int team, std::int32_t n, std::int32_t radius,
                                 bool flying, Vec2 centre);
// The grid, with each ground point off the arena or on water moved to passable ground.
std::vector<Vec2> grid_points_on_land(const Arena& arena, int team, std::int32_t n,
                                      std::int32_t radius, bool flying, Vec2 centre);

}  // namespace kobrant
