#pragma once
// Fixed facts of the shipped arena for the adapters around the engine.
#include <array>
#include <cstdint>
#include <vector>

#include "arena/arena.hpp"

namespace kobrant {

// Per team (Blue, Red) the crown-tower centres in engine k order: king, engine-Left
// (bridge 0), engine-Right (bridge 1). Red's order is not mirrored.
std::array<std::array<Vec2, 3>, 2> tower_positions(const Arena& arena);
std::array<std::array<Vec2, 3>, 2> tower_positions();

// rows lists of cols entries, [hy][hx]: 1 where the cell centre is passable ground.
std::vector<std::vector<std::uint8_t>> passable_half_cells(const Arena& arena);
std::vector<std::vector<std::uint8_t>> passable_half_cells();

}  // namespace kobrant
