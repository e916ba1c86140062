// The grid A* model: a search over the arena's cells with water and the buildings (widened by
// the mover) walled, then string pulling down to the corners a walker needs.
#include "path/grid_astar.hpp"

#include <algorithm>
#include <tuple>
#include <vector>

#include "fixed/checked.hpp"
#include "fixed/geometry.hpp"
#include "path/buildings.hpp"
#include "path/pathfinder.hpp"

namespace kobrant::path {

namespace {

std::int32_t floor_div(std::int32_t a, std::int32_t b) {
  const std::int32_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

struct Search {
  std::vector<std::uint8_t> walls;
  std::vector<std::int32_t> cost;
  std::vector<std::int32_t> parent;
  std::vector<std::uint8_t> closed;
  // (f, h, cell): the smallest f first, then the smallest h, then the smallest cell.
  std::vector<std::tuple<std::int32_t, std::int32_t, std::int32_t>> open;
  std::vector<std::int32_t> cells;
  std::vector<Vec2> points;
};

// Reused by every plan of the thread: a plan builds its grid afresh but allocates nothing.
Search& search_buffers(std::size_t n) {
  thread_local Search s;
  s.walls.assign(n, 0);
  s.cost.assign(n, 2147483647);
  s.parent.assign(n, -1);
  s.closed.assign(n, 0);
  s.open.clear();
  s.cells.clear();
  s.points.clear();
  return s;
}

// Water and the arena's edge wall a cell for good; a building's walls may be crossed by a walker
// already standing inside them. Only the walker's own side's buildings can be walked through, so
// a foe's walls are crossed only when nothing else leads out.
constexpr std::uint8_t kTerrainWall = 1;
constexpr std::uint8_t kOwnWall = 2;
constexpr std::uint8_t kFoeWall = 3;
// What a building's wall cell costs on the way out of one, against 10 for an open cell: any way
// round on the board costs less than a short way through.
constexpr std::int32_t kThroughBuilding = 1000;

void wall_terrain(const Arena& a, std::vector<std::uint8_t>& walls) {
  for (std::int32_t row = 0; row < a.rows; ++row) {
    const std::int64_t my = std::int64_t{a.cell} * row + a.cell / 2;
    for (std::int32_t col = 0; col < a.cols; ++col) {
      const std::int64_t mx = std::int64_t{a.cell} * col + a.cell / 2;
      const std::size_t i = static_cast<std::size_t>(row) * static_cast<std::size_t>(a.cols) + static_cast<std::size_t>(col);
      const bool outside = mx > a.width || my > a.height;
      if (outside || (a.cells[i] & a.bit_water) != 0) walls[i] = kTerrainWall;
    }
  }
}

// Every cell whose centre would put the mover's circle over the building; a cell both sides'
// buildings wall is a foe's.
void wall_building(const Arena& a, const Obstacle& o, std::int32_t radius, std::vector<std::uint8_t>& walls) {
  const std::uint8_t kind = o.friendly && o.slot >= 0 ? kOwnWall : kFoeWall;
  const Vec2 c = o.centre();
  const std::int32_t h = checked_add(checked_add(radius, o.footprint.bounding_radius()), a.cell);
  const auto clamp_to = [](std::int32_t v, std::int32_t n) { return std::clamp(v, 0, n - 1); };
  const std::int32_t c0 = clamp_to(floor_div(checked_sub(c.x, h), a.cell), a.cols);
  const std::int32_t c1 = clamp_to(floor_div(checked_add(c.x, h), a.cell), a.cols);
  const std::int32_t r0 = clamp_to(floor_div(checked_sub(c.y, h), a.cell), a.rows);
  const std::int32_t r1 = clamp_to(floor_div(checked_add(c.y, h), a.cell), a.rows);
  for (std::int32_t row = r0; row <= r1; ++row) {
    for (std::int32_t col = c0; col <= c1; ++col) {
      const Vec2 m = Arena::cell_centre(a.cell, col, row);
      bool wall = false;
      if (const auto* box = std::get_if<Footprint::Box>(&o.footprint.shape)) {
        const Vec2 q = box->rect.nearest(m);
        wall = q == m || dist2(m, q) < square64(radius);
      } else {
        const auto& circle = std::get<Footprint::Circle>(o.footprint.shape);
        wall = dist2(m, circle.centre) < square64(std::int64_t{radius} + circle.radius);
      }
      std::uint8_t& w = walls[static_cast<std::size_t>(row) * static_cast<std::size_t>(a.cols) + static_cast<std::size_t>(col)];
      if (wall && (w == 0 || (w == kOwnWall && kind == kFoeWall))) w = kind;
    }
  }
}

std::int32_t heuristic(std::int32_t cell, std::int32_t goal, std::int32_t cols) {
  const std::int32_t dc = std::abs(cell % cols - goal % cols), dr = std::abs(cell / cols - goal / cols);
  const std::int32_t lo = std::min(dc, dr), hi = std::max(dc, dr);
  return 14 * lo + 10 * (hi - lo);
}

}  // namespace

Vec2 cell_of(const Arena& arena, Vec2 p) {
  return Vec2{std::clamp(floor_div(p.x, arena.cell), 0, arena.cols - 1),
              std::clamp(floor_div(p.y, arena.cell), 0, arena.rows - 1)};
}

bool line_of_sight(const Arena& arena, std::span<const std::uint8_t> walls, Vec2 a, Vec2 b) {
  const std::int32_t s = arena.cell / 4 < 2 ? 1 : arena.cell / 4;
  const std::int64_t n = isqrt(dist2(b, a)) / s;
  const std::int64_t dx = checked_sub(b.x, a.x), dy = checked_sub(b.y, a.y);
  // Sample k lies at a + d * k / (n + 1), each quotient truncated toward zero: kept as a
  // quotient and remainder of |d| * k, stepped by |d| a sample.
  const std::int64_t parts = n + 1;
  const std::int64_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
  const std::int64_t step_qx = ax / parts, step_rx = ax % parts, step_qy = ay / parts, step_ry = ay % parts;
  std::int64_t qx = 0, rx = 0, qy = 0, ry = 0;
  for (std::int64_t k = 0; k <= n + 1; ++k) {
    const Vec2 p{checked_cast<std::int32_t>(a.x + (dx < 0 ? -qx : qx)), checked_cast<std::int32_t>(a.y + (dy < 0 ? -qy : qy))};
    qx += step_qx, rx += step_rx, qy += step_qy, ry += step_ry;
    if (rx >= parts) ++qx, rx -= parts;
    if (ry >= parts) ++qy, ry -= parts;
    if (p.x < 0 || p.y < 0 || p.x > arena.width || p.y > arena.height) return false;
    const std::int32_t col = p.x / arena.cell, row = p.y / arena.cell;
    const bool in_grid = col < arena.cols && row < arena.rows;
    if (in_grid && walls[static_cast<std::size_t>(row) * static_cast<std::size_t>(arena.cols) + static_cast<std::size_t>(col)] != 0)
      return false;
    // Inside a cell of the grid a point touches that cell alone, and its water made it a wall.
    if (in_grid && p.x % arena.cell != 0 && p.y % arena.cell != 0) continue;
    if ((arena.bits_at(p) & arena.bit_water) != 0) return false;
  }
  return true;
}

std::vector<Vec2> grid_astar_plan(const PlanContext& ctx, const NavRequest& req) {
  if (req.flying) return {req.target_pos};
  const Arena& a = ctx.arena;
  if (a.cols < 1 || a.rows < 1 || a.cell < 1) internal_failure("internal error: the grid A* model needs a grid");
  const std::size_t n = static_cast<std::size_t>(a.cols) * static_cast<std::size_t>(a.rows);
  Search& st = search_buffers(n);
  wall_terrain(a, st.walls);
  bool foe_walls = false;
  for (const Obstacle& o : ctx.obstacles) {
    if (is_attacked(o, req.ignore)) continue;
    wall_building(a, o, req.radius, st.walls);
    foe_walls = foe_walls || !(o.friendly && o.slot >= 0);
  }
  const Vec2 sc = cell_of(a, req.pos), gc = cell_of(a, req.target_pos);
  if (sc == gc || line_of_sight(a, st.walls, req.pos, req.target_pos)) return {req.target_pos};
  const std::int32_t cols = a.cols;
  const std::int32_t s = sc.y * cols + sc.x, g = gc.y * cols + gc.x;
  // A walker that finds no way round the walls (squeezed into a gap narrower than itself, or in
  // a nook the cells' centres wall off) is let through building walls at a price, so it leaves
  // them by the shortest way and goes round: through its own side's walls when they lead out,
  // else through any.
  enum class Through { None, Own, Any };
  const auto search = [&](Through through) {
    if (through != Through::None) {
      std::fill(st.cost.begin(), st.cost.end(), 2147483647);
      std::fill(st.parent.begin(), st.parent.end(), -1);
      std::fill(st.closed.begin(), st.closed.end(), std::uint8_t{0});
      st.open.clear();
    }
    // A cell the walk may not enter, and one it may not cut a corner past: a foe's wall only
    // bars the way in, so a way out through the walker's own walls is the one the search
    // through every wall would find whenever that one keeps off the foe's.
    const auto corner = [&](std::int32_t c) {
      const std::uint8_t w = st.walls[static_cast<std::size_t>(c)];
      return c != s && c != g && w != 0 && (through == Through::None || w == kTerrainWall);
    };
    const auto wall = [&](std::int32_t c) {
      return corner(c) ||
             (through == Through::Own && c != s && c != g && st.walls[static_cast<std::size_t>(c)] == kFoeWall);
    };
    const auto price = [&](std::int32_t c) {
      return through != Through::None && c != s && c != g && st.walls[static_cast<std::size_t>(c)] != 0
                 ? kThroughBuilding
                 : 0;
    };
    const auto push = [&](std::int32_t f, std::int32_t h, std::int32_t c) {
      st.open.emplace_back(f, h, c);
      std::push_heap(st.open.begin(), st.open.end(), std::greater<>{});
    };
    st.cost[static_cast<std::size_t>(s)] = 0;
    push(heuristic(s, g, cols), heuristic(s, g, cols), s);
    while (!st.open.empty()) {
      std::pop_heap(st.open.begin(), st.open.end(), std::greater<>{});
      const std::int32_t cell = std::get<2>(st.open.back());
      st.open.pop_back();
      if (st.closed[static_cast<std::size_t>(cell)] != 0) continue;
      if (cell == g) return true;
      st.closed[static_cast<std::size_t>(cell)] = 1;
      const std::int32_t col = cell % cols, row = cell / cols;
      for (std::int32_t dr = -1; dr <= 1; ++dr) {
        for (std::int32_t dc = -1; dc <= 1; ++dc) {
          if (dr == 0 && dc == 0) continue;
          const std::int32_t nc = col + dc, nr = row + dr;
          if (nc < 0 || nr < 0 || nc >= cols || nr >= a.rows) continue;
          const std::int32_t next = nr * cols + nc;
          if (st.closed[static_cast<std::size_t>(next)] != 0 || wall(next)) continue;
          const bool diagonal = dr != 0 && dc != 0;
          // No corner is cut.
          if (diagonal && (corner(row * cols + nc) || corner(nr * cols + col))) continue;
          const std::int32_t t = st.cost[static_cast<std::size_t>(cell)] + (diagonal ? 14 : 10) + price(next);
          if (t < st.cost[static_cast<std::size_t>(next)]) {
            st.cost[static_cast<std::size_t>(next)] = t;
            st.parent[static_cast<std::size_t>(next)] = cell;
            const std::int32_t h = heuristic(next, g, cols);
            push(t + h, h, next);
          }
        }
      }
    }
    return false;
  };
  // With no foe's walls, the search through every wall is the one through the walker's own.
  if (!search(Through::None) && !search(Through::Own) && !(foe_walls && search(Through::Any))) return {req.target_pos};
  for (std::int32_t c = g; c != s; c = st.parent[static_cast<std::size_t>(c)]) st.cells.push_back(c);
  std::reverse(st.cells.begin(), st.cells.end());
  for (const std::int32_t c : st.cells) st.points.push_back(Arena::cell_centre(a.cell, c % cols, c / cols));
  st.points.back() = req.target_pos;
  // String pulling: from each anchor, the farthest point still in sight.
  std::vector<Vec2> route;
  Vec2 anchor = req.pos;
  const std::size_t count = st.points.size();
  for (std::size_t i = 0; i < count;) {
    std::size_t m = i;
    for (std::size_t k = count - 1; k > i; --k) {
      if (line_of_sight(a, st.walls, anchor, st.points[k])) {
        m = k;
        break;
      }
    }
    route.push_back(st.points[m]);
    anchor = st.points[m];
    i = m + 1;
  }
  return route;
}

}  // namespace kobrant::path
