// The 2026 goal-set A*: every cell whose centre is within reach of the target is a goal, the
// heuristic is a chamfer distance from that set, and the costs are built for this one request.
// The open list's order (f, h, push order) decides between equally cheap routes, so it is law.
// The walk's own plan goes on where the law's search finds no way: it then crosses as few barred
// cells as it can (see plan_route).
#include <algorithm>
#include <cstdlib>
#include <limits>

#include "fixed/checked.hpp"
#include "path/buildings.hpp"
#include "path/path2026.hpp"

namespace kobrant::path2026 {

namespace {

constexpr std::int32_t kFar = 536870911;
constexpr std::int32_t kUnseen = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kClosed = std::numeric_limits<std::int32_t>::min();
constexpr std::uint16_t kNoneCrossed = std::numeric_limits<std::uint16_t>::max();

// A cell of the search's bordered grid: its g (kClosed where no step may enter), its heuristic,
// the prices of a straight and a diagonal step into it, and whether it is a goal. A way out of a
// dead end ranks its cells by the barred cells crossed first, then by g.
using Node = SearchNode2026;

// How a way out of a dead end may enter a cell the law bars: a no-deploy or boxed cell from
// anywhere, a water cell only from water, so that a unit in the river leaves it and a unit on dry
// ground never walks in.
enum Barred : std::uint8_t { kFree = 0, kOccludedCell = 1, kWaterCell = 2 };

struct Step {
  std::int8_t dc;
  std::int8_t dr;
};

constexpr Step kOrthoFirst[8] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
constexpr Step kRowMajor[8] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
constexpr Step kDiagFirst[8] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {0, -1}, {0, 1}, {-1, 0}, {1, 0}};

const Step (&neighbours(TieBreak order))[8] {
  switch (order) {
    case TieBreak::OrthoFirstPlaceholder: return kOrthoFirst;
    case TieBreak::RowMajor: return kRowMajor;
    case TieBreak::DiagFirst: return kDiagFirst;
  }
  internal_failure("unknown tie-break order");
}

// The open list's keys: (barred cells crossed, f, h, push order, cell) packed high to low into
// one unsigned number, so that the smallest is popped first. f and h are never negative, so their
// unsigned order is their order. A search pushes at most eight keys a cell, so the push order
// and the cell fit 24 bits each on any grid plan_cells accepts.
struct PackedKey {
  using Bits = u128;
  static constexpr std::uint32_t kLow = 0xFFFFFF;
  static Bits pack(std::uint16_t crossed, std::int32_t f, std::int32_t h, std::uint32_t seq, std::uint32_t cell) {
    return (u128{crossed} << 112) | (u128{static_cast<std::uint32_t>(f)} << 80) |
           (u128{static_cast<std::uint32_t>(h)} << 48) | (u128{seq} << 24) | cell;
  }
  static std::uint32_t cell(Bits k) { return static_cast<std::uint32_t>(k) & kLow; }
};

// A binary min-heap over the packed keys that knows where each cell's key sits. A cell that
// finds a cheaper way has its key lowered in place: the later, dearer key a plain heap would
// keep could only pop after the cell had closed, to be skipped, so the pops are the same.
struct OpenList {
  using Key = PackedKey;
  using Bits = Key::Bits;
  std::vector<Bits>& heap;
  std::vector<std::int32_t>& slot;

  void place(std::size_t i, Bits k) {
    heap[i] = k;
    slot[Key::cell(k)] = static_cast<std::int32_t>(i);
  }

  void push_or_lower(Bits k) {
    std::int32_t at = slot[Key::cell(k)];
    if (at < 0) {
      heap.push_back(k);
      at = static_cast<std::int32_t>(heap.size() - 1);
    }
    auto i = static_cast<std::size_t>(at);
    while (i > 0) {
      const std::size_t up = (i - 1) / 2;
      if (heap[up] <= k) break;
      place(i, heap[up]);
      i = up;
    }
    place(i, k);
  }

  std::uint32_t pop() {
    const Bits top = heap[0];
    slot[Key::cell(top)] = -1;
    const Bits last = heap.back();
    heap.pop_back();
    const std::size_t n = heap.size();
    if (n > 0) {
      std::size_t i = 0;
      for (;;) {
        std::size_t c = 2 * i + 1;
        if (c >= n) break;
        if (c + 1 < n && heap[c + 1] < heap[c]) ++c;
        if (last <= heap[c]) break;
        place(i, heap[c]);
        i = c;
      }
      place(i, last);
    }
    return Key::cell(top);
  }
};

// The search from `first` to the nearest goal by the open list's order; the route's cells go
// to `route`, goal first, the start left out. Barred cells, when the grid lets a way out of a
// dead end enter them, count one crossing each and rank above every cost: no key of a route that
// crosses one pops while a key of one that crosses none is left, so until the law's search runs
// dry both pop the same keys in the same order.
bool search(const Arena& a, SearchArrays& w, std::uint32_t first, const std::int32_t (&offset)[8],
            const bool (&diagonal_step)[8], std::vector<u128>& heap, std::vector<Vec2>& route) {
  using Key = PackedKey;
  std::vector<Node>& nodes = w.nodes;
  const std::int32_t cols = a.cols, bw = a.cols + 2;
  heap.clear();
  OpenList open{heap, w.slot};
  std::uint32_t seq = 0;
  open.push_or_lower(Key::pack(0, nodes[first].h, nodes[first].h, seq, first));
  while (!heap.empty()) {
    const std::uint32_t p = open.pop();
    Node& np = nodes[p];
    const std::int32_t g_from = np.g;
    const std::uint16_t crossed_from = np.crossed;
    const bool from_water = np.barred == kWaterCell;
    np.g = kClosed;
    np.crossed = 0;
    if (np.goal) {
      for (std::int32_t k = static_cast<std::int32_t>(p); k != -1 && k != static_cast<std::int32_t>(first);
           k = w.parent[static_cast<std::size_t>(k)])
        route.push_back(cell_centre(a, (k / bw - 1) * cols + k % bw - 1));
      return true;
    }
    for (std::size_t k = 0; k < 8; ++k) {
      const auto q = static_cast<std::uint32_t>(static_cast<std::int32_t>(p) + offset[k]);
      Node& nq = nodes[q];
      // A closed cell, or one no step may enter, has g kClosed at no crossing: nothing improves it.
      if (nq.g == kClosed) continue;
      const std::int32_t g = saturating_add(g_from, diagonal_step[k] ? nq.diagonal : nq.straight);
      if (g == kUnseen) continue;  // a saturated sum is never pushed
      std::uint16_t crossed = crossed_from;
      if (nq.barred != kFree) {
        if (nq.barred == kWaterCell && !from_water) continue;
        crossed = static_cast<std::uint16_t>(crossed + 1);
      }
      if (crossed > nq.crossed || (crossed == nq.crossed && g >= nq.g)) continue;
      nq.g = g;
      nq.crossed = crossed;
      w.parent[q] = static_cast<std::int32_t>(p);
      ++seq;
      open.push_or_lower(Key::pack(crossed, saturating_add(g, nq.h), nq.h, seq, q));
    }
  }
  return false;
}

std::int32_t diagonal(std::int32_t c, const Calib& calib) {
  return checked_cast<std::int32_t>(std::int64_t{c} * calib.diag_num / calib.diag_den);
}

// The diagonal prices of the field's costs, worked out once a plan rather than once a step.
struct Diagonals {
  std::int32_t cost[3];
  std::int32_t price[3];
  explicit Diagonals(const Calib& c)
      : cost{c.path_cost_default, c.path_cost_road, c.path_cost_building},
        price{diagonal(c.path_cost_default, c), diagonal(c.path_cost_road, c), diagonal(c.path_cost_building, c)} {}
  std::int32_t of(std::int32_t c, const Calib& calib) const {
    for (int k = 0; k < 3; ++k)
      if (c == cost[k]) return price[k];
    return diagonal(c, calib);
  }
};

void fill_terrain(const Arena& arena, const Calib& calib, std::vector<std::int32_t>& cost) {
  const std::uint8_t lanes = arena.bit_lane_left | arena.bit_lane_right;
  for (std::size_t i = 0; i < cost.size(); ++i) {
    const std::uint8_t b = arena.cells[i];
    cost[i] = (b & arena.bit_water)       ? kImpassable
              : (b & arena.bit_no_deploy) ? kOccluded
              : (b & lanes)               ? calib.path_cost_road
                                          : calib.path_cost_default;
  }
}

std::int32_t box_index(std::int64_t v, std::int32_t cell, std::int32_t count) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(div_euclid(v, std::int64_t{cell}), 0, count - 1));
}

// Every building of both sides boxes its cells, but for the one the mover attacks.
void occlude(const PlanContext& ctx, const Calib& calib, const NavRequest& req, std::vector<std::int32_t>& cost) {
  const Arena& a = ctx.arena;
  const std::int32_t boxed = calib.occluded_cells == OccludedCells::Cost50 ? calib.path_cost_building : kOccluded;
  for (const Obstacle& o : ctx.obstacles) {
    if (path::is_attacked(o, req.ignore)) continue;
    if (o.radius < 1) continue;
    const Vec2 c = o.centre();
    const std::int32_t c0 = box_index(std::int64_t{c.x} - o.radius, a.cell, a.cols);
    const std::int32_t c1 = box_index(std::int64_t{c.x} + o.radius - 1, a.cell, a.cols);
    const std::int32_t r0 = box_index(std::int64_t{c.y} - o.radius, a.cell, a.rows);
    const std::int32_t r1 = box_index(std::int64_t{c.y} + o.radius - 1, a.cell, a.rows);
    for (std::int32_t r = r0; r <= r1; ++r)
      for (std::int32_t col = c0; col <= c1; ++col) {
        std::int32_t& v = cost[static_cast<std::size_t>(r) * a.cols + col];
        if (v != kImpassable) v = boxed;
      }
  }
}

}  // namespace

HeuristicWeights heuristic_weights(const Calib& calib) {
  const std::int32_t straight = calib.path_cost_heuristic;
  return {straight, calib.heuristic_form == HeuristicForm::ChebyshevOverGoalSet ? straight : diagonal(straight, calib)};
}

// The chamfer distance from the goal set: a forward and a backward sweep.
void goal_set_heuristic(std::int32_t cols, std::int32_t rows, HeuristicWeights w, std::vector<std::int32_t>& h) {
  const std::int32_t straight = w.straight;
  const std::int32_t diag = w.diagonal;
  const auto at = [&](std::int32_t r, std::int32_t c) -> std::int32_t& { return h[static_cast<std::size_t>(r) * cols + c]; };
  const auto relax = [](std::int32_t& v, std::int32_t from, std::int32_t step) {
    v = std::min(v, saturating_add(from, step));
  };
  for (std::int32_t r = 0; r < rows; ++r)
    for (std::int32_t c = 0; c < cols; ++c) {
      std::int32_t& v = at(r, c);
      if (r > 0) {
        relax(v, at(r - 1, c), straight);
        if (c > 0) relax(v, at(r - 1, c - 1), diag);
        if (c + 1 < cols) relax(v, at(r - 1, c + 1), diag);
      }
      if (c > 0) relax(v, at(r, c - 1), straight);
    }
  for (std::int32_t r = rows - 1; r >= 0; --r)
    for (std::int32_t c = cols - 1; c >= 0; --c) {
      std::int32_t& v = at(r, c);
      if (r + 1 < rows) {
        if (c + 1 < cols) relax(v, at(r + 1, c + 1), diag);
        relax(v, at(r + 1, c), straight);
        if (c > 0) relax(v, at(r + 1, c - 1), diag);
      }
      if (c + 1 < cols) relax(v, at(r, c + 1), straight);
    }
}

namespace {

bool plan(const PlanContext& ctx, const Calib& calib, const NavRequest& req, SearchArrays& w,
          std::vector<Vec2>& route, bool way_out) {
  route.clear();
  const Arena& a = ctx.arena;
  const auto n = static_cast<std::size_t>(a.cols) * static_cast<std::size_t>(a.rows);
  if (a.cells.size() != n) internal_failure("arena cells do not fill its grid");
  w.cost.resize(n);
  const std::int64_t reach2 = std::int64_t{req.reach} * req.reach;
  const auto in_reach = [&](std::int32_t cell) {
    const Vec2 c = cell_centre(a, cell);
    const std::int64_t dx = std::int64_t{c.x} - req.target_pos.x;
    const std::int64_t dy = std::int64_t{c.y} - req.target_pos.y;
    return dx * dx + dy * dy <= reach2;
  };
  const Cell sc = cell_of(a, req.pos);
  const auto start = static_cast<std::uint32_t>(sc.row * a.cols + sc.col);
  // A unit close to its target but not yet in range asks every tick: answer it before building
  // anything.
  if (in_reach(static_cast<std::int32_t>(start))) return true;
  const HeuristicWeights weights = heuristic_weights(calib);
  const auto same_set = [&](const SearchArrays::GoalSet& g) {
    return g.target == req.target_pos && g.reach == req.reach && g.straight == weights.straight &&
           g.diagonal == weights.diagonal && g.h.size() == n;
  };
  const auto known = std::ranges::find_if(w.goal_sets, same_set);
  if (known != w.goal_sets.end()) {
    w.goal = known->goal;
    w.h = known->h;
  } else {
    w.goal.assign(n, 0);
    w.h.assign(n, kFar);
  }
  bool any_goal = known != w.goal_sets.end();
  // Only cells whose centre lies in the square around the target can be in reach.
  const std::int64_t r = std::abs(std::int64_t{req.reach});
  const auto span = [&](std::int32_t t, std::int32_t count, std::int32_t& lo, std::int32_t& hi) {
    lo = box_index(std::int64_t{t} - r - a.cell, a.cell, count);
    hi = box_index(std::int64_t{t} + r + a.cell, a.cell, count);
  };
  std::int32_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
  span(req.target_pos.x, a.cols, c0, c1);
  span(req.target_pos.y, a.rows, r0, r1);
  if (!any_goal)
    for (std::int32_t row = r0; row <= r1; ++row)
      for (std::int32_t col = c0; col <= c1; ++col) {
        const std::int32_t i = row * a.cols + col;
        if (!in_reach(i)) continue;
        w.goal[static_cast<std::size_t>(i)] = 1;
        w.h[static_cast<std::size_t>(i)] = 0;
        any_goal = true;
      }
  if (!any_goal) return false;
  fill_terrain(a, calib, w.cost);
  occlude(ctx, calib, req, w.cost);

  if (known == w.goal_sets.end()) {
    goal_set_heuristic(a.cols, a.rows, weights, w.h);
    constexpr std::size_t kKept = 4;
    if (w.goal_sets.size() < kKept) w.goal_sets.emplace_back();
    SearchArrays::GoalSet& g = w.goal_sets[w.next_goal_set % w.goal_sets.size()];
    w.next_goal_set = (w.next_goal_set + 1) % kKept;
    g.target = req.target_pos;
    g.reach = req.reach;
    g.straight = weights.straight;
    g.diagonal = weights.diagonal;
    g.goal = w.goal;
    g.h = w.h;
  }

  // The search runs on a grid with a border of one cell all round, so that a neighbour needs no
  // bounds test. A cell no step may enter (the border, water, a no-deploy or boxed cell that is
  // no goal, a closed cell) has g kClosed, so that no sum improves on it.
  const std::int32_t cols = a.cols, bw = a.cols + 2;
  const auto bn = static_cast<std::size_t>(bw) * static_cast<std::size_t>(a.rows + 2);
  if (bn > PackedKey::kLow / 8) internal_failure("the arena's grid is too large for the 2026 planner");
  std::vector<Node>& nodes = w.nodes;
  nodes.assign(bn, Node{kClosed});
  const Diagonals diagonals(calib);
  for (std::int32_t row = 0; row < a.rows; ++row)
    for (std::int32_t col = 0; col < cols; ++col) {
      const auto i = static_cast<std::size_t>(row * cols + col);
      Node& nd = nodes[static_cast<std::size_t>((row + 1) * bw + col + 1)];
      std::int32_t c = w.cost[i];
      nd.h = w.h[i];
      nd.goal = w.goal[i];
      // A no-deploy or blocked cell is entered only as the goal itself; a way out of a dead end
      // crosses it as plain ground.
      if (c == kOccluded && nd.goal) c = calib.path_cost_default;
      if (c == kImpassable || c == kOccluded) {
        if (!way_out) continue;
        nd.barred = c == kImpassable ? kWaterCell : kOccludedCell;
        c = calib.path_cost_default;
      }
      nd.g = kUnseen;
      nd.crossed = kNoneCrossed;
      nd.straight = c;
      nd.diagonal = diagonals.of(c, calib);
    }
  const Step(&order)[8] = neighbours(calib.tie_break);
  std::int32_t offset[8];
  bool diagonal_step[8];
  for (std::size_t k = 0; k < 8; ++k) {
    offset[k] = order[k].dr * bw + order[k].dc;
    diagonal_step[k] = order[k].dc != 0 && order[k].dr != 0;
  }
  w.parent.assign(bn, -1);
  w.slot.assign(bn, -1);
  const auto first = static_cast<std::uint32_t>((sc.row + 1) * bw + sc.col + 1);
  nodes[first].g = 0;
  nodes[first].crossed = 0;
  return search(a, w, first, offset, diagonal_step, w.open, route);
}

}  // namespace

bool plan_cells(const PlanContext& ctx, const Calib& calib, const NavRequest& req, SearchArrays& w,
                std::vector<Vec2>& route) {
  return plan(ctx, calib, req, w, route, false);
}

bool plan_route(const PlanContext& ctx, const Calib& calib, const NavRequest& req, SearchArrays& w,
                std::vector<Vec2>& route) {
  return plan(ctx, calib, req, w, route, true);
}

}  // namespace kobrant::path2026
