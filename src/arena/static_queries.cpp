/*
 * Answers fixed arena questions for code outside the engine; each query has an overload that reads
 * the shipped arena.
 */
#include "arena/static_queries.hpp"

#include "arena/shipped_arena.hpp"

namespace kobrant {

// Both teams start from the same two princess-tower centres. Only Blue's y is then replaced by
// kPrincessTowerInset, and Red keeps the arena's values.
std::array<std::array<Vec2, 3>, 2> tower_positions(const Arena& arena) {
  std::array<std::array<Vec2, 3>, 2> out;
  for (std::size_t team = 0; team < 2; ++team) {
    const Vec2 king = arena.king_centre(team);
    Vec2 left = arena.princess_tower_centre(0);
    Vec2 right = arena.princess_tower_centre(1);
    if (team == 0) left.y = right.y = kPrincessTowerInset;
    out[team] = {king, left, right};
  }
  return out;
}

std::array<std::array<Vec2, 3>, 2> tower_positions() { return tower_positions(shipped_arena()); }

// Each half-cell is judged at its centre point. A negative rows or cols value yields empty output
// instead of a negative size.
std::vector<std::vector<std::uint8_t>> passable_half_cells(const Arena& arena) {
  std::vector<std::vector<std::uint8_t>> out(static_cast<std::size_t>(std::max(arena.rows, 0)));
  for (std::int32_t hy = 0; hy < arena.rows; ++hy) {
    auto& row = out[static_cast<std::size_t>(hy)];
    row.reserve(static_cast<std::size_t>(std::max(arena.cols, 0)));
    for (std::int32_t hx = 0; hx < arena.cols; ++hx)
      row.push_back(arena.is_passable_ground(Arena::cell_centre(arena.cell, hx, hy)) ? 1 : 0);
  }
  return out;
}

std::vector<std::vector<std::uint8_t>> passable_half_cells() { return passable_half_cells(shipped_arena()); }

}  // namespace kobrant
