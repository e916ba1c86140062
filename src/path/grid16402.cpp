#include "path/grid16402.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "fixed/checked.hpp"
#include "combat/path_step.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

Vec2 Obstacle::centre() const {
  if (const auto* c = std::get_if<Footprint::Circle>(&footprint.shape)) return c->centre;
  const Rect& b = std::get<Footprint::Box>(footprint.shape).rect;
  return Vec2{static_cast<std::int32_t>((std::int64_t{b.min.x} + b.max.x) / 2),
              static_cast<std::int32_t>((std::int64_t{b.min.y} + b.max.y) / 2)};
}

namespace path16402 {

namespace {

std::size_t cell_count(std::int32_t cols, std::int32_t rows) {
  if (cols < 0 || rows < 0) internal_failure("path grid with a negative size");
  return static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows);
}

}  // namespace

PathCosts costs_of(const Calib& calib) {
  return PathCosts{calib.path_cost_default, calib.path_cost_road,     calib.path_cost_blocked,
                   calib.path_cost_water,   calib.path_cost_building, calib.path_cost_heuristic};
}

TerrainField terrain(const Arena& arena, const PathCosts& costs) {
  TerrainField t;
  t.cols = arena.cols;
  t.rows = arena.rows;
  const std::size_t n = cell_count(arena.cols, arena.rows);
  if (arena.cells.size() < n) internal_failure("arena grid shorter than its cells");
  t.cost.resize(n);
  t.water.resize(n);
  const std::uint8_t lanes = arena.bit_lane_left | arena.bit_lane_right;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t b = arena.cells[i];
    if ((b & arena.bit_water) != 0) {
      t.cost[i] = costs.blocked;
      t.water[i] = 1;
    } else {
      t.cost[i] = (b & lanes) != 0 ? costs.road : costs.default_cost;
    }
  }
  t.water_cost = costs.water;
  return t;
}

void stamp_occlusion(std::vector<std::int32_t>& out, std::int32_t cols, std::int32_t rows,
                     std::span<const Occluder> occluders, std::int32_t cost) {
  out.assign(cell_count(cols, rows), 0);
  const std::int64_t width = std::int64_t{cols} * kCell;
  const std::int64_t height = std::int64_t{rows} * kCell;
  for (const Occluder& o : occluders) {
    if (o.r <= 0) continue;
    // The centre snaps up to a cell corner (250 -> 500, 500 stays, 501 -> 1000).
    const std::int64_t cx = (std::int64_t{o.x} - 1) / kCell * kCell + kCell;
    const std::int64_t cy = (std::int64_t{o.y} - 1) / kCell * kCell + kCell;
    const std::int64_t x0 = cx - o.r, x1 = cx + o.r, y0 = cy - o.r, y1 = cy + o.r;
    // A box not wholly inside is never clipped: it stamps nothing.
    if (x0 < 0 || y0 < 0 || x1 >= width || y1 >= height) continue;
    for (std::int64_t row = y0 / kCell; row <= (y1 - 1) / kCell; ++row) {
      for (std::int64_t col = x0 / kCell; col <= (x1 - 1) / kCell; ++col) {
        std::int32_t& v = out[static_cast<std::size_t>(row * cols + col)];
        v = std::max(v, cost);
      }
    }
  }
}

std::vector<std::int32_t> occlusion_grid(std::int32_t cols, std::int32_t rows, std::span<const Occluder> occluders,
                                         std::int32_t cost) {
  std::vector<std::int32_t> out;
  stamp_occlusion(out, cols, rows, occluders, cost);
  return out;
}

std::int32_t cell_cost_spawn_pathfind(const TerrainField& t, std::int32_t col, std::int32_t row,
                                      std::int32_t default_cost) {
  if (col < 0 || row < 0 || col >= t.cols || row >= t.rows) return -1;
  const auto i = static_cast<std::size_t>(row) * static_cast<std::size_t>(t.cols) + static_cast<std::size_t>(col);
  return t.water[i] != 0 ? t.cost[i] : default_cost;
}

namespace {

std::uint64_t next_stamp() {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

Grid16402 new_grid(const Arena& arena, const Calib& calib) {
  Grid16402 g;
  g.stamp = next_stamp();
  g.costs = costs_of(calib);
  g.terrain = terrain(arena, g.costs);
  const std::size_t n = cell_count(arena.cols, arena.rows);
  g.occ.assign(n, 0);
  g.occ_prev.assign(n, 0);
  g.search = OpenHeap::make(arena.cols, arena.rows, g.costs.heuristic);
  return g;
}

Grid16402 from_saved(const GridSaved& saved, const Arena& arena, const Calib& calib) {
  Grid16402 g = new_grid(arena, calib);
  if (saved.cur) stamp_occlusion(g.occ, arena.cols, arena.rows, *saved.cur, g.costs.building);
  if (saved.prev) stamp_occlusion(g.occ_prev, arena.cols, arena.rows, *saved.prev, g.costs.building);
  g.stamp = next_stamp();
  g.cur = saved.cur;
  g.prev = saved.prev;
  g.epochs = saved.epochs;
  return g;
}

GridSaved saved_of(const Grid16402& grid) { return GridSaved{grid.epochs, grid.cur, grid.prev}; }

bool refresh(Grid16402& grid, std::span<const Obstacle> obstacles, std::array<std::uint32_t, 2> digests) {
  if (grid.epochs == digests) return false;
  // Both sides' buildings occlude, death bombs included, in absolute native units.
  std::vector<Occluder> list;
  list.reserve(obstacles.size());
  for (const Obstacle& o : obstacles) {
    const Vec2 c = o.centre();
    list.push_back(Occluder{c.x / 18, c.y / 18, o.radius / 18});
  }
  std::swap(grid.occ_prev, grid.occ);
  stamp_occlusion(grid.occ, grid.terrain.cols, grid.terrain.rows, list, grid.costs.building);
  grid.stamp = next_stamp();
  grid.prev = std::move(grid.cur);
  grid.cur = std::move(list);
  grid.epochs = digests;
  return true;
}

Grid16402& grid_for_pass(BattleState& st) {
  PathRuntime& rt = st.path_rt;
  const bool matches = rt.grid && st.grid16402 && rt.grid->epochs == st.grid16402->epochs &&
                       rt.grid->cur == st.grid16402->cur && rt.grid->prev == st.grid16402->prev;
  if (!matches) {
    rt.grid = st.grid16402 ? from_saved(*st.grid16402, st.arena, st.calib) : new_grid(st.arena, st.calib);
  }
  if (refresh(*rt.grid, rt.obstacles, rt.obstacle_digests) || !st.grid16402) st.grid16402 = saved_of(*rt.grid);
  return *rt.grid;
}

namespace {

// The window of cells around a target that may lie in reach, inclusive; empty when c1 < c0 or
// r1 < r0.
struct Window {
  std::int32_t c0, c1, r0, r1;
};

Window window_of(const TerrainField& t, Vec2 target, std::int32_t reach) {
  const std::int32_t k = reach / kCell + 1;
  const std::int32_t tc = target.x / kCell, tr = target.y / kCell;
  return Window{static_cast<std::int32_t>(std::max<std::int64_t>(0, std::int64_t{tc} - k)),
                static_cast<std::int32_t>(std::min<std::int64_t>(t.cols - 1, std::int64_t{tc} + k)),
                static_cast<std::int32_t>(std::max<std::int64_t>(0, std::int64_t{tr} - k)),
                static_cast<std::int32_t>(std::min<std::int64_t>(t.rows - 1, std::int64_t{tr} + k))};
}

// The listed choice, for windows where distances saturate: the cells of the best category in
// reach (by row, then column), then the nearest of them to the mover.
void goal_candidates(const TerrainField& t, std::span<const std::int32_t> occ, Vec2 target, std::int32_t reach,
                     bool avoid_buildings, std::int32_t box_threshold, bool water_demoted, std::vector<Cell>& out) {
  out.clear();
  const auto [c0, c1, r0, r1] = window_of(t, target, reach);
  if (c1 < c0 || r1 < r0) return;
  const std::int64_t reach2 = std::int64_t{reach} * reach;
  int best_cat = 0;
  for (std::int32_t row = r0; row <= r1; ++row) {
    // A row whose centre line lies beyond the reach has no cell in it.
    const std::int64_t dy = std::int64_t{row} * kCell + kCell / 2 - target.y;
    if (reach2 < 2147483647 && dy * dy > reach2) continue;
    for (std::int32_t col = c0; col <= c1; ++col) {
      if (sat_len2(std::int64_t{col} * kCell + kCell / 2 - target.x, dy) > reach2) continue;
      const auto i = static_cast<std::size_t>(row) * static_cast<std::size_t>(t.cols) + static_cast<std::size_t>(col);
      const int cat = (water_demoted && t.water[i] != 0) || (avoid_buildings && occ[i] >= box_threshold) ? 1 : 2;
      if (cat < best_cat) continue;
      if (cat > best_cat) {
        out.clear();
        best_cat = cat;
      }
      out.push_back(Cell{col, row});
    }
  }
}

std::optional<Cell> nearest_candidate(std::span<const Cell> cells, std::int32_t cols, Vec2 mover) {
  // Each row is scanned toward the mover's half of the arena first; rows go upward, and a
  // later cell wins only when strictly nearer.
  const bool ascending = std::int64_t{mover.x} < std::int64_t{cols} * (kCell / 2);
  std::int32_t best_d = 2147483647;
  std::optional<Cell> best;
  const auto d_of = [&](Cell c) {
    return sat_len2(std::int64_t{c.col} * kCell + kCell / 2 - mover.x,
                    std::int64_t{c.row} * kCell + kCell / 2 - mover.y);
  };
  const auto weigh = [&](Cell c) {
    const std::int32_t d = d_of(c);
    if (!best || d < best_d) {
      best_d = d;
      best = c;
    }
  };
  // The column whose centre is nearest the mover from below.
  const std::int64_t v = std::int64_t{mover.x} - kCell / 2;
  const std::int64_t below = v >= 0 ? v / kCell : -((-v + kCell - 1) / kCell);
  for (std::size_t first = 0; first < cells.size();) {
    const std::int32_t row = cells[first].row;
    // The row's end, and its first cell right of the mover.
    std::size_t end = first, right = first;
    while (end < cells.size() && cells[end].row == row) {
      if (cells[end].col <= below) right = end + 1;
      ++end;
    }
    // A row no nearer than the best so far holds no cell strictly nearer.
    const std::int64_t dy = std::int64_t{row} * kCell + kCell / 2 - mover.y;
    if (best && (dy > 46340 || dy < -46340 || dy * dy >= best_d)) {
      first = end;
      continue;
    }
    // With neither end of the row saturated, the distance falls then rises along it: the row's
    // first nearest cell in scan order is the last one left of the mover or the first right of it.
    if (d_of(cells[first]) < 2147483647 && d_of(cells[end - 1]) < 2147483647) {
      if (right == first) {
        weigh(cells[right]);
      } else if (right == end) {
        weigh(cells[right - 1]);
      } else {
        const std::int32_t dl = d_of(cells[right - 1]), dr = d_of(cells[right]);
        weigh(dl < dr || (dl == dr && ascending) ? cells[right - 1] : cells[right]);
      }
    } else if (ascending) {
      for (std::size_t i = first; i < end; ++i) weigh(cells[i]);
    } else {
      for (std::size_t i = end; i > first; --i) weigh(cells[i - 1]);
    }
    first = end;
  }
  return best;
}

// One division: below 0, moving a down by kCell - 1 makes the truncating one round down.
std::int64_t floor_div500(std::int64_t a) { return (a >= 0 ? a : a - (kCell - 1)) / kCell; }

// The choice made row by row without listing the candidates, where no distance of the window
// saturates: there a row's cells in reach are one run of columns, and the distance to the mover
// falls then rises along it, so a row's nearest cell of a category is the last one left of the
// mover or the first one right of it.
struct RowSearch {
  const TerrainField& t;
  std::span<const std::int32_t> occ;
  Vec2 mover;
  Vec2 target;
  std::int64_t reach2;
  bool avoid;
  std::int32_t threshold;
  bool water_demoted;
  std::int32_t c0, c1, r0, r1;

  bool boxed_or_wet(std::size_t i) const {
    return (water_demoted && t.water[i] != 0) || (avoid && occ[i] >= threshold);
  }

  // The nearest cell in reach, only the dry unboxed ones when `clean`; ties go to the lower row,
  // then as the listed choice's scan order breaks them. Rows are weighed outward from the mover's,
  // so the search stops at the first row farther off than the best cell.
  std::optional<Cell> nearest(bool clean) const {
    const bool ascending = std::int64_t{mover.x} < std::int64_t{t.cols} * (kCell / 2);
    const std::int64_t below = floor_div500(std::int64_t{mover.x} - kCell / 2);
    std::int64_t best_d = 0;
    std::optional<Cell> best;
    const auto dy_of = [&](std::int32_t row) { return std::int64_t{row} * kCell + kCell / 2 - mover.y; };
    const auto d_of = [&](std::int64_t col, std::int64_t dy2) {
      const std::int64_t dx = col * kCell + kCell / 2 - mover.x;
      return dx * dx + dy2;
    };
    const auto weigh_row = [&](std::int32_t row) {
      const std::int64_t ty = std::int64_t{row} * kCell + kCell / 2 - target.y;
      const std::int64_t rem = reach2 - ty * ty;
      if (rem < 0) return;
      // The columns whose centres lie within s of the target's x.
      const std::int64_t s = isqrt_exact(std::min<std::int64_t>(rem, std::int64_t{1} << 40));
      const std::int64_t lo = std::max<std::int64_t>(c0, -floor_div500(s - (target.x - kCell / 2)));
      const std::int64_t hi = std::min<std::int64_t>(c1, floor_div500(std::int64_t{target.x} - kCell / 2 + s));
      if (hi < lo) return;
      const std::size_t base = static_cast<std::size_t>(row) * static_cast<std::size_t>(t.cols);
      const auto ok = [&](std::int64_t col) { return !clean || !boxed_or_wet(base + static_cast<std::size_t>(col)); };
      std::int64_t left = std::min(below, hi);
      while (left >= lo && !ok(left)) --left;
      std::int64_t right = std::max(below + 1, lo);
      while (right <= hi && !ok(right)) ++right;
      if (left < lo && right > hi) return;
      const std::int64_t dy = dy_of(row), dy2 = dy * dy;
      std::int64_t pick = left;
      if (left < lo) {
        pick = right;
      } else if (right <= hi) {
        const std::int64_t dl = d_of(left, dy2), dr = d_of(right, dy2);
        if (dr < dl || (dl == dr && !ascending)) pick = right;
      }
      const std::int64_t d = d_of(pick, dy2);
      if (!best || d < best_d || (d == best_d && row < best->row)) {
        best_d = d;
        best = Cell{static_cast<std::int32_t>(pick), row};
      }
    };
    // A row farther off than the best cell holds none nearer; one as far off may tie it.
    const auto beyond = [&](std::int32_t row) {
      const std::int64_t dy = dy_of(row);
      return best && dy * dy > best_d;
    };
    const std::int64_t mid = floor_div500(std::int64_t{mover.y} - kCell / 2);
    std::int32_t down = static_cast<std::int32_t>(std::clamp<std::int64_t>(mid, r0 - 1, r1));
    std::int32_t up = down + 1;
    for (;;) {
      const bool can_down = down >= r0 && !beyond(down), can_up = up <= r1 && !beyond(up);
      if (!can_down && !can_up) break;
      const bool take_down = can_down && (!can_up || -dy_of(down) <= dy_of(up));
      // One call of the row's weighing, which is then made in place.
      weigh_row(take_down ? down-- : up++);
    }
    return best;
  }
};

}  // namespace

std::optional<Cell> choose_goal_cell(const TerrainField& t, std::span<const std::int32_t> occ, Vec2 mover,
                                     Vec2 target, std::int32_t reach, bool avoid_buildings,
                                     std::int32_t box_threshold, bool water_demoted) {
  const auto [c0, c1, r0, r1] = window_of(t, target, reach);
  if (c1 < c0 || r1 < r0) return std::nullopt;
  // Within 32767 on each axis no squared length passes the 32-bit range: nothing saturates.
  const auto near = [](std::int64_t lo, std::int64_t hi, std::int64_t v) {
    return lo - v >= -32767 && hi - v <= 32767;
  };
  const std::int64_t x0 = std::int64_t{c0} * kCell + kCell / 2, x1 = std::int64_t{c1} * kCell + kCell / 2;
  const std::int64_t y0 = std::int64_t{r0} * kCell + kCell / 2, y1 = std::int64_t{r1} * kCell + kCell / 2;
  const bool plain = near(x0, x1, target.x) && near(y0, y1, target.y) && near(x0, x1, mover.x) &&
                     near(y0, y1, mover.y) && reach >= -46340 && reach <= 46340;
  if (!plain) {
    thread_local std::vector<Cell> cells;
    goal_candidates(t, occ, target, reach, avoid_buildings, box_threshold, water_demoted, cells);
    return nearest_candidate(cells, t.cols, mover);
  }
  const RowSearch search{t,  occ, mover, target, std::int64_t{reach} * reach, avoid_buildings, box_threshold,
                         water_demoted, c0, c1, r0, r1};
  // Any dry unboxed cell in reach outranks every other.
  if (auto clean = search.nearest(true)) return clean;
  return search.nearest(false);
}

bool path_touches_changed_occlusion(std::span<const std::int32_t> previous, std::span<const std::int32_t> current,
                                    std::span<const std::int32_t> old_cells, std::span<const std::int32_t> new_cells) {
  if (old_cells.empty()) return true;
  const std::size_t n = std::min(previous.size(), current.size());
  for (const std::int32_t c : old_cells) {
    if (c >= 0 && static_cast<std::size_t>(c) < n && previous[c] == 0 && current[c] > 0) return true;
  }
  for (const std::int32_t c : new_cells) {
    if (c >= 0 && static_cast<std::size_t>(c) < n && previous[c] > 0 && current[c] == 0) return true;
  }
  return false;
}

}  // namespace path16402

}  // namespace kobrant
