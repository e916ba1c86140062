#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <queue>
#include <tuple>
#include <vector>

#include "arena/shipped_arena.hpp"
#include "fixed/geometry.hpp"
#include "path/grid_astar.hpp"
#include "path/pathfinder.hpp"
#include "path_support.hpp"

namespace kobrant {
namespace path_grid_astar_test {

// A small arena; the listed cells are water.
Arena little(std::int32_t cols, std::int32_t rows, const std::vector<Vec2>& water) {
  std::vector<std::pair<Vec2, std::uint8_t>> bits;
  for (const Vec2 c : water) bits.emplace_back(c, path_test::kWater);
  return path_test::small_arena(cols, rows, bits);
}

NavRequest walker(Vec2 pos, Vec2 target, std::int32_t radius = 500) {
  NavRequest r;
  r.pos = pos;
  r.target_pos = target;
  r.radius = radius;
  return r;
}

Obstacle building(std::int32_t slot, Footprint f) {
  Obstacle o;
  o.footprint = f;
  o.slot = slot;
  o.generation = 1;
  return o;
}

// Each leg of the route is walkable: it ends at the target and every leg is in sight.
void expect_walkable(const PlanContext& ctx, const NavRequest& req, const std::vector<Vec2>& route,
                     std::span<const std::uint8_t> walls) {
  ASSERT_FALSE(route.empty());
  EXPECT_EQ(route.back(), req.target_pos);
  Vec2 from = req.pos;
  for (const Vec2 p : route) {
    EXPECT_TRUE(path::line_of_sight(ctx.arena, walls, from, p)) << from.x << "," << from.y << " -> " << p.x << "," << p.y;
    from = p;
  }
}

TEST(PathGridAStar, CellOfClampsAndFloors) {
  const Arena a = little(3, 4, {});
  EXPECT_EQ(path::cell_of(a, {0, 0}), (Vec2{0, 0}));
  EXPECT_EQ(path::cell_of(a, {8999, 9000}), (Vec2{0, 1}));
  EXPECT_EQ(path::cell_of(a, {-1, -9001}), (Vec2{0, 0}));
  EXPECT_EQ(path::cell_of(a, {27000, 99999}), (Vec2{2, 3}));
}

// The sight test as written: every sample divided out afresh, water read at every sample.
bool sight_by_every_sample(const Arena& arena, std::span<const std::uint8_t> walls, Vec2 a, Vec2 b) {
  const std::int32_t s = arena.cell / 4 < 2 ? 1 : arena.cell / 4;
  const std::int64_t n = isqrt(dist2(b, a)) / s;
  for (std::int64_t k = 0; k <= n + 1; ++k) {
    const Vec2 p{static_cast<std::int32_t>(a.x + (std::int64_t{b.x} - a.x) * k / (n + 1)),
                 static_cast<std::int32_t>(a.y + (std::int64_t{b.y} - a.y) * k / (n + 1))};
    if (p.x < 0 || p.y < 0 || p.x > arena.width || p.y > arena.height) return false;
    const std::int32_t col = p.x / arena.cell, row = p.y / arena.cell;
    if (col < arena.cols && row < arena.rows && walls[static_cast<std::size_t>(row * arena.cols + col)] != 0) return false;
    if ((arena.bits_at(p) & arena.bit_water) != 0) return false;
  }
  return true;
}

TEST(PathGridAStar, LineOfSightAsEverySampleReadsIt) {
  const Arena& arena = shipped_arena();
  std::uint64_t seed = 12345;
  const auto next = [&](std::int64_t lo, std::int64_t hi) {
    seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
    return static_cast<std::int32_t>(lo + static_cast<std::int64_t>(seed % static_cast<std::uint64_t>(hi - lo + 1)));
  };
  int clear = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    // Water walled as a plan walls it, and a few walled cells more.
    std::vector<std::uint8_t> walls(static_cast<std::size_t>(arena.cols * arena.rows), 0);
    for (std::size_t i = 0; i < walls.size(); ++i) walls[i] = (arena.cells[i] & arena.bit_water) != 0;
    for (int k = next(0, 6); k > 0; --k) walls[static_cast<std::size_t>(next(0, arena.cols * arena.rows - 1))] = 1;
    // Points on cell lines and off them, now and then just outside the arena.
    const auto point = [&] {
      const bool on_lines = next(0, 2) == 0;
      return on_lines ? Vec2{next(0, arena.cols) * arena.cell, next(0, arena.rows) * arena.cell}
                      : Vec2{next(-2000, arena.width + 2000), next(-2000, arena.height + 2000)};
    };
    const Vec2 a = point(), b = next(0, 1) ? point() : Vec2{a.x + next(-30000, 30000), a.y + next(-30000, 30000)};
    const bool seen = path::line_of_sight(arena, walls, a, b);
    EXPECT_EQ(seen, sight_by_every_sample(arena, walls, a, b)) << a.x << "," << a.y << " -> " << b.x << "," << b.y;
    clear += seen;
  }
  EXPECT_GT(clear, 300);
}

TEST(PathGridAStar, OnePointRoutes) {
  const Arena& arena = shipped_arena();
  const std::vector<Obstacle> none;
  const PlanContext ctx{arena, none};
  struct Case {
    const char* what;
    NavRequest req;
  };
  NavRequest flier = walker({100000, 100000}, {100000, 500000});
  flier.flying = true;
  const Case cases[] = {
      {"same cell", walker({100000, 100000}, {101000, 102000})},
      {"in sight on one side", walker({30000, 40000}, {250000, 200000})},
      {"a flier across the river", flier},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(path::grid_astar_plan(ctx, c.req), std::vector<Vec2>{c.req.target_pos}) << c.what;
  }
}

TEST(PathGridAStar, CrossesTheRiverByABridge) {
  const Arena& arena = shipped_arena();
  const std::vector<Obstacle> none;
  const PlanContext ctx{arena, none};
  const NavRequest req = walker({100000, 150000}, {100000, 400000});
  const auto route = path::grid_astar_plan(ctx, req);
  ASSERT_GE(route.size(), 2u);
  const std::vector<std::uint8_t> no_walls(static_cast<std::size_t>(arena.cols * arena.rows), 0);
  expect_walkable(ctx, req, route, no_walls);
  // Some waypoint stands on the left bridge's cells.
  bool on_bridge = false;
  for (const Vec2 p : route) {
    on_bridge |= p.y >= arena.water_y_min - arena.cell && p.y <= arena.water_y_max + arena.cell &&
                 p.x >= arena.bridges[0].x_min && p.x <= arena.bridges[0].x_max;
  }
  EXPECT_TRUE(on_bridge);
}

TEST(PathGridAStar, BendsAroundABuildingUnlessItIsTheTarget) {
  const Arena& arena = shipped_arena();
  const std::vector<Obstacle> list{building(7, Footprint::circle({100000, 100000}, 6000))};
  const PlanContext ctx{arena, list};
  const NavRequest req = walker({100000, 60000}, {100000, 140000});
  const auto route = path::grid_astar_plan(ctx, req);
  ASSERT_GE(route.size(), 2u);
  EXPECT_EQ(route.back(), req.target_pos);
  for (const Vec2 p : route) EXPECT_GE(dist2(p, Vec2{100000, 100000}), square64(6500)) << p.x << "," << p.y;
  NavRequest attacker = req;
  attacker.ignore = EntityId{7, 1};
  EXPECT_EQ(path::grid_astar_plan(ctx, attacker), std::vector<Vec2>{req.target_pos});
}

TEST(PathGridAStar, NoPathWalksStraight) {
  // Water all across the middle row: nothing reaches the other side.
  const Arena river = little(5, 5, {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}});
  const std::vector<Obstacle> none;
  const NavRequest req = walker({4500, 4500}, {40000, 40000});
  EXPECT_EQ(path::grid_astar_plan(PlanContext{river, none}, req), std::vector<Vec2>{req.target_pos});
}

TEST(PathGridAStar, NoCornerIsCut) {
  // The two walls touch at a corner: the diagonal between them is refused, so (2, 2) is out of
  // reach; with one wall gone the walk goes round by the open side.
  const NavRequest req = walker({4500, 4500}, {22500, 22500});
  const std::vector<Obstacle> none;
  const Arena shut = little(3, 3, {{1, 0}, {0, 1}});
  EXPECT_EQ(path::grid_astar_plan(PlanContext{shut, none}, req), std::vector<Vec2>{req.target_pos});
  const Arena open = little(3, 3, {{0, 1}, {1, 2}});
  // Cells (1, 0), (2, 1), (2, 2); string pulling keeps the corner at (2, 1).
  EXPECT_EQ(path::grid_astar_plan(PlanContext{open, none}, req), (std::vector<Vec2>{{22500, 13500}, req.target_pos}));
}

TEST(PathGridAStar, StartAndGoalCellsAreNeverWalls) {
  // The mover stands inside the building's widened zone; it still plans out of it.
  const Arena& arena = shipped_arena();
  const std::vector<Obstacle> list{building(3, Footprint::box(Rect{{90000, 90000}, {110000, 110000}}))};
  const NavRequest req = walker({100000, 112000}, {100000, 200000});
  const auto route = path::grid_astar_plan(PlanContext{arena, list}, req);
  ASSERT_FALSE(route.empty());
  EXPECT_EQ(route.back(), req.target_pos);
}

TEST(PathGridAStar, ACellTheMoverOnlyTouchesStaysOpen) {
  // The building round the middle cell: its four side cells lie exactly one mover's radius off
  // it, so they stay open and the walk goes round by them; walled too, the walker could only
  // leave through the walls, over the middle.
  const Arena a = little(3, 3, {});
  const NavRequest plain = walker({4500, 4500}, {22500, 22500});
  NavRequest wide = plain;
  wide.radius = 5000;
  struct Case {
    const char* what;
    Footprint f;
    NavRequest req;
  } const cases[] = {
      {"a circle", Footprint::circle({13500, 13500}, 8500), plain},
      {"a box", Footprint::box(Rect{{9500, 9500}, {17500, 17500}}), wide},
  };
  for (const Case& c : cases) {
    const std::vector<Obstacle> list{building(3, c.f)};
    const auto route = path::grid_astar_plan(PlanContext{a, list}, c.req);
    ASSERT_FALSE(route.empty()) << c.what;
    EXPECT_EQ(route.back(), c.req.target_pos) << c.what;
    for (const Vec2 p : route) EXPECT_NE(p, (Vec2{13500, 13500})) << c.what;
    EXPECT_GE(route.size(), 2u) << c.what;
  }
}

// The plan as the law states it, water the only walls: keys (f, h, cell) on a plain heap, a
// strictly cheaper way replaces a parent, no corner cut; then the string pulling.
std::vector<Vec2> planned_as_stated(const Arena& a, const NavRequest& req) {
  const std::int32_t cols = a.cols, n = a.cols * a.rows;
  std::vector<std::uint8_t> walls(static_cast<std::size_t>(n), 0);
  for (std::int32_t i = 0; i < n; ++i) walls[static_cast<std::size_t>(i)] = (a.cells[static_cast<std::size_t>(i)] & a.bit_water) != 0;
  const Vec2 sc = path::cell_of(a, req.pos), gc = path::cell_of(a, req.target_pos);
  if (sc == gc || path::line_of_sight(a, walls, req.pos, req.target_pos)) return {req.target_pos};
  const std::int32_t s = sc.y * cols + sc.x, g = gc.y * cols + gc.x;
  const auto h = [&](std::int32_t c) {
    const std::int32_t dc = std::abs(c % cols - g % cols), dr = std::abs(c / cols - g / cols);
    return 14 * std::min(dc, dr) + 10 * (std::max(dc, dr) - std::min(dc, dr));
  };
  const auto wall = [&](std::int32_t c) { return c != s && c != g && walls[static_cast<std::size_t>(c)] != 0; };
  std::vector<std::int32_t> cost(static_cast<std::size_t>(n), INT_MAX), parent(static_cast<std::size_t>(n), -1);
  std::vector<bool> closed(static_cast<std::size_t>(n), false);
  using Key = std::tuple<std::int32_t, std::int32_t, std::int32_t>;
  std::priority_queue<Key, std::vector<Key>, std::greater<>> open;
  cost[static_cast<std::size_t>(s)] = 0;
  open.emplace(h(s), h(s), s);
  bool found = false;
  while (!open.empty()) {
    const std::int32_t c = std::get<2>(open.top());
    open.pop();
    if (closed[static_cast<std::size_t>(c)]) continue;
    if (c == g) {
      found = true;
      break;
    }
    closed[static_cast<std::size_t>(c)] = true;
    for (std::int32_t dr = -1; dr <= 1; ++dr) {
      for (std::int32_t dc = -1; dc <= 1; ++dc) {
        const std::int32_t col = c % cols + dc, row = c / cols + dr;
        if ((dr == 0 && dc == 0) || col < 0 || row < 0 || col >= cols || row >= a.rows) continue;
        const std::int32_t m = row * cols + col;
        if (closed[static_cast<std::size_t>(m)] || wall(m)) continue;
        if (dr != 0 && dc != 0 && (wall(c / cols * cols + col) || wall(row * cols + c % cols))) continue;
        const std::int32_t t = cost[static_cast<std::size_t>(c)] + (dr != 0 && dc != 0 ? 14 : 10);
        if (t < cost[static_cast<std::size_t>(m)]) {
          cost[static_cast<std::size_t>(m)] = t;
          parent[static_cast<std::size_t>(m)] = c;
          open.emplace(t + h(m), h(m), m);
        }
      }
    }
  }
  if (!found) return {req.target_pos};
  std::vector<Vec2> points;
  for (std::int32_t c = g; c != s; c = parent[static_cast<std::size_t>(c)])
    points.push_back(Vec2{c % cols * a.cell + a.cell / 2, c / cols * a.cell + a.cell / 2});
  std::reverse(points.begin(), points.end());
  points.back() = req.target_pos;
  std::vector<Vec2> route;
  Vec2 anchor = req.pos;
  for (std::size_t i = 0; i < points.size();) {
    std::size_t m = i;
    for (std::size_t k = points.size() - 1; k > i; --k) {
      if (path::line_of_sight(a, walls, anchor, points[k])) {
        m = k;
        break;
      }
    }
    route.push_back(points[m]);
    anchor = points[m];
    i = m + 1;
  }
  return route;
}

TEST(PathGridAStar, MatchesTheLawOnRandomWater) {
  std::uint64_t seed = 77;
  const auto next = [&](std::int32_t below) {
    seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
    return static_cast<std::int32_t>(seed % static_cast<std::uint64_t>(below));
  };
  const std::vector<Obstacle> none;
  int bent = 0;
  for (int trial = 0; trial < 400; ++trial) {
    const std::int32_t cols = 5 + next(5), rows = 5 + next(6);
    std::vector<Vec2> water;
    for (std::int32_t c = 0; c < cols; ++c)
      for (std::int32_t r = 0; r < rows; ++r)
        if (next(100) < 30) water.push_back({c, r});
    const Arena a = little(cols, rows, water);
    const NavRequest req = walker({next(cols * 9000), next(rows * 9000)}, {next(cols * 9000), next(rows * 9000)});
    const auto route = path::grid_astar_plan(PlanContext{a, none}, req);
    EXPECT_EQ(route, planned_as_stated(a, req)) << "trial " << trial;
    bent += route.size() > 1;
  }
  EXPECT_GT(bent, 60);
}

TEST(PathGridAStar, AWalkerSqueezedInAGapTooNarrowForItLeavesThroughTheWalls) {
  // An 18,000 gap for a walker 21,600 wide: its cell and every cell round it are walls, so no
  // open cell is in reach. It still plans a way out, not a straight walk into the buildings.
  const Arena& arena = shipped_arena();
  const std::vector<Obstacle> list{building(3, Footprint::box(Rect{{225000, 369000}, {261000, 405000}})),
                                   building(4, Footprint::box(Rect{{279000, 369000}, {315000, 405000}}))};
  const NavRequest req = walker({270000, 395000}, {162000, 54000}, 10800);
  const auto route = path::grid_astar_plan(PlanContext{arena, list}, req);
  ASSERT_GE(route.size(), 2u);
  EXPECT_EQ(route.back(), req.target_pos);
  for (const Vec2 p : route) {
    for (const Obstacle& o : list) EXPECT_FALSE(o.footprint.push_out(p, 0, false)) << p.x << "," << p.y;
  }
}

TEST(PathGridAStar, AWalkerShutInLeavesThroughItsOwnSidesWallsNotAFoes) {
  // Water left and right of the walker, one building on the cell below it and one above, the
  // target beyond the upper one. Through the upper building is the shorter way out, but a foe's
  // building can never be walked through: the walker leaves through its own, whichever that is.
  const Arena pocket = little(7, 9, {{2, 4}, {4, 4}});
  const Footprint below = Footprint::box(Rect{{27000, 27000}, {36000, 36000}});
  const Footprint above = Footprint::box(Rect{{27000, 45000}, {36000, 54000}});
  for (const bool own_above : {false, true}) {
    std::vector<Obstacle> list{building(3, below), building(4, above)};
    list[0].friendly = !own_above;
    list[1].friendly = own_above;
    const Footprint& foe = own_above ? below : above;
    const NavRequest req = walker({31500, 40500}, {31500, 76500});
    const auto route = path::grid_astar_plan(PlanContext{pocket, list}, req);
    ASSERT_FALSE(route.empty());
    EXPECT_EQ(route.back(), req.target_pos);
    Vec2 from = req.pos;
    for (const Vec2 p : route) {
      EXPECT_FALSE(foe.blocks_segment(from, p, req.radius))
          << "own above " << own_above << ": " << from.x << "," << from.y << " -> " << p.x << "," << p.y;
      from = p;
    }
  }
}

}  // namespace path_grid_astar_test
}  // namespace kobrant
