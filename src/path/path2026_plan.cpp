// The 2026 goal-set A*: every cell whose centre is within reach of the target is a goal, the
// heuristic is a chamfer distance from that set, and the costs are built for this one request.
// The open list's order (f, h, push order) decides between equally cheap routes, so it is law.
#include <algorithm>
#include <limits>

#include "fixed/checked.hpp"
#include "path/path2026.hpp"

namespace kobrant::path2026 {

namespace {

constexpr std::int32_t kFar = 536870911;
constexpr std::int32_t kUnseen = std::numeric_limits<std::int32_t>::max();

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

// The heap keeps its smallest key on top; std's heap keeps the largest, so the order is turned.
bool later(const OpenKey& a, const OpenKey& b) {
  if (a.f != b.f) return a.f > b.f;
  if (a.h != b.h) return a.h > b.h;
  if (a.seq != b.seq) return a.seq > b.seq;
  return a.cell > b.cell;
}

std::int32_t diagonal(std::int32_t c, const Calib& calib) {
  return checked_cast<std::int32_t>(std::int64_t{c} * calib.diag_num / calib.diag_den);
}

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
    if (req.ignore && o.slot >= 0 && static_cast<std::uint32_t>(o.slot) == req.ignore->index &&
        o.generation == req.ignore->generation)
      continue;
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

bool plan_cells(const PlanContext& ctx, const Calib& calib, const NavRequest& req, SearchArrays& w,
                std::vector<Vec2>& route) {
  route.clear();
  const Arena& a = ctx.arena;
  const auto n = static_cast<std::size_t>(a.cols) * static_cast<std::size_t>(a.rows);
  if (a.cells.size() != n) internal_failure("arena cells do not fill its grid");
  w.cost.resize(n);
  fill_terrain(a, calib, w.cost);
  occlude(ctx, calib, req, w.cost);

  w.goal.assign(n, 0);
  w.h.assign(n, kFar);
  const std::int64_t reach2 = std::int64_t{req.reach} * req.reach;
  bool any_goal = false;
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2 c = cell_centre(a, static_cast<std::int32_t>(i));
    const std::int64_t dx = std::int64_t{c.x} - req.target_pos.x;
    const std::int64_t dy = std::int64_t{c.y} - req.target_pos.y;
    if (dx * dx + dy * dy <= reach2) {
      w.goal[i] = 1;
      w.h[i] = 0;
      any_goal = true;
    }
  }
  if (!any_goal) return false;
  const Cell sc = cell_of(a, req.pos);
  const auto start = static_cast<std::uint32_t>(sc.row * a.cols + sc.col);
  if (w.goal[start]) return true;

  goal_set_heuristic(a.cols, a.rows, heuristic_weights(calib), w.h);

  w.g.assign(n, kUnseen);
  w.parent.assign(n, -1);
  w.closed.assign(n, 0);
  w.heap.clear();
  w.g[start] = 0;
  std::uint32_t seq = 0;
  w.heap.push_back(OpenKey{w.h[start], w.h[start], seq, start});
  const Step(&order)[8] = neighbours(calib.tie_break);
  while (!w.heap.empty()) {
    std::pop_heap(w.heap.begin(), w.heap.end(), later);
    const std::uint32_t cur = w.heap.back().cell;
    w.heap.pop_back();
    if (w.closed[cur]) continue;
    w.closed[cur] = 1;
    if (w.goal[cur]) {
      for (std::int32_t k = static_cast<std::int32_t>(cur); k != -1 && k != static_cast<std::int32_t>(start);
           k = w.parent[static_cast<std::size_t>(k)])
        route.push_back(cell_centre(a, k));
      return true;
    }
    const std::int32_t col = static_cast<std::int32_t>(cur) % a.cols;
    const std::int32_t row = static_cast<std::int32_t>(cur) / a.cols;
    for (const Step st : order) {
      const std::int32_t nc = col + st.dc;
      const std::int32_t nr = row + st.dr;
      if (nc < 0 || nc >= a.cols || nr < 0 || nr >= a.rows) continue;
      const auto q = static_cast<std::size_t>(nr) * a.cols + nc;
      if (w.closed[q]) continue;
      std::int32_t c = w.cost[q];
      if (c == kImpassable) continue;
      if (c == kOccluded) {
        // A no-deploy or blocked cell is entered only as the goal itself.
        if (!w.goal[q]) continue;
        c = calib.path_cost_default;
      }
      if (st.dc != 0 && st.dr != 0) c = diagonal(c, calib);
      const std::int32_t g = saturating_add(w.g[cur], c);
      if (g >= w.g[q]) continue;
      w.g[q] = g;
      w.parent[q] = static_cast<std::int32_t>(cur);
      ++seq;
      w.heap.push_back(OpenKey{saturating_add(g, w.h[q]), w.h[q], seq, static_cast<std::uint32_t>(q)});
      std::push_heap(w.heap.begin(), w.heap.end(), later);
    }
  }
  return false;
}

}  // namespace kobrant::path2026
