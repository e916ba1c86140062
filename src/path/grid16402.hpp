#pragma once
// The 16.402 planner's half-tile grid: terrain costs from the arena bits, the occlusion stamped
// from buildings, the entered-cell costs, the grid kept in the battle with its saved form, the
// A* with its own heap ties, and the choice of the goal cell.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "arena/arena.hpp"
#include "calib/calib.hpp"
#include "fixed/checked.hpp"
#include "state/path_grid.hpp"

namespace kobrant {

class BattleState;

namespace path16402 {

inline constexpr std::int32_t kCell = 500;  // native units a cell

// The cell a mover at p (native units, inside the arena) plans from. The arena is closed at its
// far edges, so a point on one stands in the last cell: past the grid it would find no route
// and never walk again.
inline Vec2 mover_cell(const TerrainField& t, Vec2 p) {
  return Vec2{std::min(p.x / kCell, t.cols - 1), std::min(p.y / kCell, t.rows - 1)};
}

// The squared length with the law's saturation: 2147483647 once a component passes 46340 or
// the sum passes the 32-bit range.
constexpr std::int32_t sat_len2(std::int64_t x, std::int64_t y) {
  if (x > 46340 || x < -46340 || y > 46340 || y < -46340) return 2147483647;
  const std::int64_t n = x * x + y * y;
  return n > 2147483647 ? 2147483647 : static_cast<std::int32_t>(n);
}

PathCosts costs_of(const Calib& calib);

TerrainField terrain(const Arena& arena, const PathCosts& costs);
std::vector<std::int32_t> occlusion_grid(std::int32_t cols, std::int32_t rows, std::span<const Occluder> occluders,
                                         std::int32_t cost);
// Stamps into an existing grid of cols x rows cells (cleared first), allocating nothing.
void stamp_occlusion(std::vector<std::int32_t>& out, std::int32_t cols, std::int32_t rows,
                     std::span<const Occluder> occluders, std::int32_t cost);

// -1 outside the grid. A water cell ignores occlusion. Inline: the search asks it eight times a
// cell.
inline std::int32_t cell_cost_for(const TerrainField& t, std::span<const std::int32_t> occ, std::int32_t col,
                                  std::int32_t row, bool jumper) {
  if (col < 0 || row < 0 || col >= t.cols || row >= t.rows) return -1;
  const auto i = static_cast<std::size_t>(row) * static_cast<std::size_t>(t.cols) + static_cast<std::size_t>(col);
  if (t.water[i] != 0) return jumper ? t.water_cost : t.cost[i];
  return t.cost[i] > occ[i] ? t.cost[i] : occ[i];
}
std::int32_t cell_cost_spawn_pathfind(const TerrainField& t, std::int32_t col, std::int32_t row,
                                      std::int32_t default_cost);

Grid16402 new_grid(const Arena& arena, const Calib& calib);
Grid16402 from_saved(const GridSaved& saved, const Arena& arena, const Calib& calib);
GridSaved saved_of(const Grid16402& grid);

// Restamps the occlusion when the digests moved off the grid's epochs; true when it did.
bool refresh(Grid16402& grid, std::span<const Obstacle> obstacles, std::array<std::uint32_t, 2> digests);

// The grid for a pass: the battle's runtime grid while it still matches the saved form, else
// one built from the saved form (or a new one), then refreshed against the battle's digests.
// The saved form follows any restamp.
Grid16402& grid_for_pass(BattleState& st);

// The entered-cell cost of a walker or jumper on the grid's current occlusion.
struct WalkerCost {
  const TerrainField* terrain;
  const std::vector<std::int32_t>* occ;
  bool jumper;
  std::uint64_t stamp = 0;  // the grid's stamp, or 0 when the fields have none
  std::int32_t operator()(std::int32_t col, std::int32_t row) const {
    return cell_cost_for(*terrain, *occ, col, row, jumper);
  }
};

struct TunnelCost {
  const TerrainField* terrain;
  std::int32_t default_cost;
  std::int32_t operator()(std::int32_t col, std::int32_t row) const {
    return cell_cost_spawn_pathfind(*terrain, col, row, default_cost);
  }
};

// 10 x max + 4 x min of the column and row distances.
inline std::int32_t octile(std::int32_t ca, std::int32_t ra, std::int32_t cb, std::int32_t rb) {
  const std::int32_t dx = checked_sub(ca, cb), dy = checked_sub(ra, rb);
  const std::int32_t ax = dx < 0 ? checked_neg(dx) : dx, ay = dy < 0 ? checked_neg(dy) : dy;
  return checked_sub(checked_mul(10, checked_add(ax, ay)), checked_mul(6, ax < ay ? ax : ay));
}

// The route as cell indices, goal first, start left out; empty when there is none. Valid until
// the next search on the same heap.
template <class Cost>
std::span<const std::int32_t> search(OpenHeap& h, std::int32_t sc, std::int32_t sr, std::int32_t gc,
                                     std::int32_t gr, const Cost& cost);
extern template std::span<const std::int32_t> search<WalkerCost>(OpenHeap&, std::int32_t, std::int32_t,
                                                                 std::int32_t, std::int32_t, const WalkerCost&);
extern template std::span<const std::int32_t> search<TunnelCost>(OpenHeap&, std::int32_t, std::int32_t,
                                                                 std::int32_t, std::int32_t, const TunnelCost&);

// The in-reach cell nearest the mover, dry unboxed cells first; points in native units.
std::optional<Cell> choose_goal_cell(const TerrainField& t, std::span<const std::int32_t> occ, Vec2 mover,
                                     Vec2 target, std::int32_t reach, bool avoid_buildings,
                                     std::int32_t box_threshold, bool water_demoted);

// Whether a kept route must be replanned after a restamp: false only when no old cell became
// occluded and no new cell became free.
bool path_touches_changed_occlusion(std::span<const std::int32_t> previous, std::span<const std::int32_t> current,
                                    std::span<const std::int32_t> old_cells, std::span<const std::int32_t> new_cells);

}  // namespace path16402

}  // namespace kobrant
