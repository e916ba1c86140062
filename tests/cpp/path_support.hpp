#pragma once
// Small arenas for the planners' tests: cells of 9000 subtiles, with the shipped arena's bits.
#include <cstdint>
#include <utility>
#include <vector>

#include "arena/arena.hpp"

namespace kobrant::path_test {

inline constexpr std::uint8_t kLaneLeft = 1;
inline constexpr std::uint8_t kLaneRight = 2;
inline constexpr std::uint8_t kNoDeploy = 16;
inline constexpr std::uint8_t kWater = 32;

// cols x rows cells, each listed (col, row) with its bits, the others plain.
inline Arena small_arena(std::int32_t cols, std::int32_t rows,
                         const std::vector<std::pair<Vec2, std::uint8_t>>& bits = {}) {
  Arena a;
  a.cols = cols;
  a.rows = rows;
  a.cell = 9000;
  a.width = cols * 9000;
  a.height = rows * 9000;
  a.cells.assign(static_cast<std::size_t>(cols * rows), 0);
  a.bit_lane_left = kLaneLeft;
  a.bit_lane_right = kLaneRight;
  a.bit_no_deploy = kNoDeploy;
  a.bit_water = kWater;
  for (const auto& [c, b] : bits) a.cells[static_cast<std::size_t>(c.y * cols + c.x)] = b;
  return a;
}

}  // namespace kobrant::path_test
