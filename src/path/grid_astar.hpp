#pragma once
// The grid A* model's cell helpers, shared with its tests.
#include <cstdint>
#include <span>

#include "arena/arena.hpp"
#include "fixed/vec2.hpp"

namespace kobrant::path {

// The cell holding p, each axis clamped into the grid.
Vec2 cell_of(const Arena& arena, Vec2 p);

// Whether a walker can go straight from a to b: samples a quarter cell apart stay inside the
// arena, off walled cells and off water.
bool line_of_sight(const Arena& arena, std::span<const std::uint8_t> walls, Vec2 a, Vec2 b);

}  // namespace kobrant::path
