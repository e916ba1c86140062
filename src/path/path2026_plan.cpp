// The 2026 goal-set A*: every cell whose centre is within reach of the target is a goal, the
// heuristic is a chamfer distance from that set, and the costs are built for this one request.
// The open list's order (f, h, push order) decides between equally cheap routes, so it is law.
// The walk's own plan goes on where the law's search finds no way: it then crosses as few barred
// cells as it can (see plan_route).
#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

#include "fixed/checked.hpp"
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

// Every building of both sides boxes its cells, but for the one the mover attacks; `walled`, they
// are walls whatever they cost.
void occlude(const PlanContext& ctx, const Calib& calib, const NavRequest& req, bool walled,
             std::vector<std::int32_t>& cost) {
  const Arena& a = ctx.arena;
  const std::int32_t boxed =
      calib.occluded_cells == OccludedCells::Cost50 && !walled ? calib.path_cost_building : kOccluded;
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

// The distance between two footprints is below `span`.
bool closer_than(const Footprint& a, const Footprint& b, std::int64_t span) {
  const auto* ca = std::get_if<Footprint::Circle>(&a.shape);
  const auto* cb = std::get_if<Footprint::Circle>(&b.shape);
  const auto to_rect = [](Vec2 p, const Rect& r) {
    const std::int64_t dx = std::max<std::int64_t>({0, std::int64_t{r.min.x} - p.x, std::int64_t{p.x} - r.max.x});
    const std::int64_t dy = std::max<std::int64_t>({0, std::int64_t{r.min.y} - p.y, std::int64_t{p.y} - r.max.y});
    return dx * dx + dy * dy;
  };
  if (ca && cb) {
    const std::int64_t dx = std::int64_t{ca->centre.x} - cb->centre.x, dy = std::int64_t{ca->centre.y} - cb->centre.y;
    const std::int64_t s = span + ca->radius + cb->radius;
    return dx * dx + dy * dy < s * s;
  }
  if (ca || cb) {
    const Footprint::Circle& c = ca ? *ca : *cb;
    const Rect& r = std::get<Footprint::Box>(ca ? b.shape : a.shape).rect;
    const std::int64_t s = span + c.radius;
    return to_rect(c.centre, r) < s * s;
  }
  const Rect& ra = std::get<Footprint::Box>(a.shape).rect;
  const Rect& rb = std::get<Footprint::Box>(b.shape).rect;
  const std::int64_t dx =
      std::max<std::int64_t>({0, std::int64_t{ra.min.x} - rb.max.x, std::int64_t{rb.min.x} - ra.max.x});
  const std::int64_t dy =
      std::max<std::int64_t>({0, std::int64_t{ra.min.y} - rb.max.y, std::int64_t{rb.min.y} - ra.max.y});
  return dx * dx + dy * dy < span * span;
}

// How far the footprint keeps from each edge of the board: left, right, bottom, top.
std::array<std::int64_t, 4> edge_room(const Footprint& f, const Arena& a) {
  Rect r;
  if (const auto* c = std::get_if<Footprint::Circle>(&f.shape))
    r = Rect{Vec2::checked_sub(c->centre, {c->radius, c->radius}), Vec2::checked_add(c->centre, {c->radius, c->radius})};
  else
    r = std::get<Footprint::Box>(f.shape).rect;
  return {r.min.x, std::int64_t{a.width} - r.max.x, r.min.y, std::int64_t{a.height} - r.max.y};
}

// Walls the gaps a ground mover cannot pass: between two buildings closer than its width, and
// between a building and the edge of the board or the river nearer than its radius. The push-out puts a mover
// back out of such a gap every tick, so a route through one is no way at all. The wall takes the
// cells near both sides, half a cell diagonal wider than the body, so that no step between cell
// centres slips through. The building the mover attacks pushes as much as any and counts too.
void find_narrow_gaps(const PlanContext& ctx, const NavRequest& req, std::vector<std::int32_t>& cells) {
  const Arena& a = ctx.arena;
  cells.clear();
  if (req.radius < 1) return;
  const std::int32_t r = req.radius;
  const std::int32_t wide = checked_add(r, a.cell * 3 / 4);
  const bool tie = req.team == Team::Red;
  const auto cells_near = [&](const Obstacle& o, auto&& visit) {
    const Vec2 c = o.centre();
    const std::int64_t reach = std::int64_t{o.footprint.bounding_radius()} + wide;
    const std::int32_t c0 = box_index(c.x - reach, a.cell, a.cols), c1 = box_index(c.x + reach, a.cell, a.cols);
    const std::int32_t r0 = box_index(c.y - reach, a.cell, a.rows), r1 = box_index(c.y + reach, a.cell, a.rows);
    for (std::int32_t row = r0; row <= r1; ++row)
      for (std::int32_t col = c0; col <= c1; ++col) {
        const Vec2 p = Arena::cell_centre(a.cell, col, row);
        if (o.footprint.push_out(p, wide, tie)) visit(static_cast<std::size_t>(row) * a.cols + col, p);
      }
  };
  const auto wall = [&](std::size_t i) { cells.push_back(static_cast<std::int32_t>(i)); };
  const auto list = ctx.obstacles;
  std::vector<Footprint> water_near;
  for (std::size_t k = 0; k < list.size(); ++k) {
    const Obstacle& o = list[k];
    if (o.radius < 1) continue;
    for (std::size_t m = k + 1; m < list.size(); ++m) {
      const Obstacle& q = list[m];
      if (q.radius < 1 || !closer_than(o.footprint, q.footprint, 2 * std::int64_t{r})) continue;
      cells_near(o, [&](std::size_t i, Vec2 p) {
        if (q.footprint.push_out(p, wide, tie)) wall(i);
      });
    }
    const auto room = edge_room(o.footprint, a);
    const Vec2 c = o.centre();
    if (std::ranges::any_of(room, [&](std::int64_t v) { return v < r; })) {
      cells_near(o, [&](std::size_t i, Vec2 p) {
        const bool toward[4] = {p.x < c.x, p.x > c.x, p.y < c.y, p.y > c.y};
        for (int e = 0; e < 4; ++e)
          if (room[static_cast<std::size_t>(e)] < r && toward[e]) wall(i);
      });
    }
    // The river holds a walker's centre out as the edge does.
    water_near.clear();
    cells_near(o, [&](std::size_t i, Vec2 p) {
      if ((a.cells[i] & a.bit_water) == 0) return;
      const Footprint cell = Footprint::box(Rect{Vec2::checked_sub(p, {a.cell / 2, a.cell / 2}),
                                                 Vec2::checked_add(p, {a.cell / 2, a.cell / 2})});
      if (closer_than(o.footprint, cell, r)) water_near.push_back(cell);
    });
    if (water_near.empty()) continue;
    cells_near(o, [&](std::size_t i, Vec2 p) {
      if (std::ranges::any_of(water_near, [&](const Footprint& w) { return w.push_out(p, wide, tie).has_value(); }))
        wall(i);
    });
  }
}

void wall_narrow_gaps(const PlanContext& ctx, const NavRequest& req, std::vector<GapWalls>* kept,
                      std::vector<std::int32_t>& cost) {
  const bool red = req.team == Team::Red;
  std::vector<std::int32_t>* cells = nullptr;
  std::vector<std::int32_t> own;
  if (kept) {
    for (GapWalls& g : *kept)
      if (g.red == red && g.radius == req.radius) cells = &g.cells;
    if (!cells) {
      kept->push_back(GapWalls{red, req.radius, {}});
      cells = &kept->back().cells;
      find_narrow_gaps(ctx, req, *cells);
    }
  } else {
    cells = &own;
    find_narrow_gaps(ctx, req, own);
  }
  for (const std::int32_t i : *cells) {
    std::int32_t& v = cost[static_cast<std::size_t>(i)];
    if (v != kImpassable) v = kOccluded;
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
          std::vector<Vec2>& route, bool way_out, std::vector<GapWalls>* walls,
          std::optional<std::int32_t> barred = std::nullopt) {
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
  // A barred cell changes the set and its heuristic: such a plan builds its own.
  const auto known = barred ? w.goal_sets.end() : std::ranges::find_if(w.goal_sets, same_set);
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
  // A walk a building took back was planned through its cells: the plan round it walls them all.
  occlude(ctx, calib, req, barred.has_value(), w.cost);
  wall_narrow_gaps(ctx, req, walls, w.cost);
  if (barred) {
    // A cell the walk could not enter is neither a way nor a goal.
    const auto b = static_cast<std::size_t>(*barred);
    w.goal[b] = 0;
    w.h[b] = kFar;
    if (w.cost[b] != kImpassable) w.cost[b] = kOccluded;
    if (std::ranges::none_of(w.goal, [](std::uint8_t g) { return g != 0; })) return false;
  }

  if (known == w.goal_sets.end()) {
    goal_set_heuristic(a.cols, a.rows, weights, w.h);
    if (!barred) {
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
                std::vector<Vec2>& route, std::vector<GapWalls>* walls) {
  return plan(ctx, calib, req, w, route, false, walls);
}

bool plan_route(const PlanContext& ctx, const Calib& calib, const NavRequest& req, SearchArrays& w,
                std::vector<Vec2>& route, std::vector<GapWalls>* walls) {
  return plan(ctx, calib, req, w, route, true, walls);
}

bool plan_route_barring(const PlanContext& ctx, const Calib& calib, const NavRequest& req, std::int32_t barred,
                        SearchArrays& w, std::vector<Vec2>& route, std::vector<GapWalls>* walls) {
  return plan(ctx, calib, req, w, route, true, walls, barred);
}

}  // namespace kobrant::path2026
