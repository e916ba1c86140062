// The 2026 walk's integer laws and its goal-set planner, on small hand-made grids where every
// cheapest route can be worked out on paper.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <queue>
#include <tuple>
#include <cstdlib>
#include <utility>
#include <vector>

#include "arena/shipped_arena.hpp"
#include "calib/calib_shipped.hpp"
#include "fixed_test_print.hpp"
#include "path/path2026.hpp"
#include "path_support.hpp"

namespace kobrant {
namespace path2026_test {

using path2026::Cell;

using path_test::kLaneLeft;
using path_test::kNoDeploy;
using path_test::kWater;
constexpr std::uint8_t kLane = kLaneLeft;

Arena grid(std::int32_t cols, std::int32_t rows, const std::vector<std::pair<Cell, std::uint8_t>>& bits = {}) {
  std::vector<std::pair<Vec2, std::uint8_t>> at;
  for (const auto& [c, b] : bits) at.emplace_back(Vec2{c.col, c.row}, b);
  return path_test::small_arena(cols, rows, at);
}

Vec2 centre(Cell c) { return Vec2{c.col * 9000 + 4500, c.row * 9000 + 4500}; }

std::vector<Vec2> centres(std::initializer_list<Cell> cells) {
  std::vector<Vec2> out;
  for (const Cell c : cells) out.push_back(centre(c));
  return out;
}

Obstacle building(std::int32_t slot, std::uint32_t generation, Vec2 at, std::int32_t radius) {
  Obstacle o;
  o.footprint = Footprint::circle(at, radius);
  o.slot = slot;
  o.generation = generation;
  o.radius = radius;
  return o;
}

struct Planned {
  bool found = false;
  std::vector<Vec2> route;
};

Planned plan(const Arena& a, const Calib& c, Vec2 from, Vec2 to, std::int32_t reach,
             std::vector<Obstacle> obstacles = {}, std::optional<EntityId> ignore = std::nullopt) {
  NavRequest req;
  req.pos = from;
  req.target_pos = to;
  req.reach = reach;
  req.ignore = ignore;
  path2026::SearchArrays w;
  Planned p;
  p.found = path2026::plan_cells(PlanContext{a, obstacles}, c, req, w, p.route);
  return p;
}

TEST(Path2026Laws, HeadingAndStepTruncateTowardZeroInWholeUnits) {
  struct Case {
    Vec2 v;
    Vec2 heading;
  } const headings[] = {
      {{1800, 0}, {256, 0}},
      {{-1800, -1800}, {-181, -181}},
      {{17, -17}, {0, 0}},      // under one unit on each axis
      {{18, 18}, {256, 256}},   // n below 4 divides by 1
      {{0, -36000}, {0, -256}},
  };
  for (const auto& c : headings) EXPECT_EQ(path2026::heading256(c.v), c.heading) << testing::PrintToString(c.v);
  struct Step {
    std::int32_t speed;
    Vec2 dir;
    Vec2 delta;
  } const steps[] = {
      {180, {-181, -181}, {-126, -126}},  // -7.07 units truncates to -7, not -8
      {180, {181, 181}, {126, 126}},
      {17, {256, 0}, {0, 0}},  // below one unit a tick
      {360, {256, 0}, {360, 0}},
      {359, {0, -256}, {0, -342}},
  };
  for (const auto& c : steps) EXPECT_EQ(path2026::step_delta(c.speed, c.dir), c.delta) << c.speed << testing::PrintToString(c.dir);
}

TEST(Path2026Laws, WaypointTestByDistanceOrAlongTheSegment) {
  struct Case {
    bool straight;
    Vec2 aim;
    Vec2 p;
    Vec2 seg;
    bool reached;
  } const cases[] = {
      {true, {0, 0}, {990, 0}, {256, 0}, true},      // 55 units, radius 1000 is 55
      {true, {0, 0}, {1008, 0}, {256, 0}, false},    // 56 units
      {false, {5000, 0}, {0, 0}, {256, 0}, false},   // 277 units ahead
      {false, {1000, 0}, {2000, 5000}, {256, 0}, true},  // passed, however far aside
      {true, {1000, 0}, {2000, 5000}, {256, 0}, false},
      {false, {0, 0}, {0, 1008}, {0, 0}, false},  // no segment: the straight distance
      {false, {0, 0}, {0, 990}, {0, 0}, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(path2026::within_reach(c.straight, 1000, c.aim, c.p, c.seg), c.reached) << testing::PrintToString(c.aim) << testing::PrintToString(c.p);
}

TEST(Path2026Laws, StompPauseUnderBothSchedules) {
  // 500 ms of walking, 500 of standing, at 50 ms a tick from a clock at 0.
  std::int32_t clock = 0;
  for (std::uint32_t tick = 1; tick <= 21; ++tick) {
    const auto s = path2026::stomp_clock_step(clock, 50, 500, 500);
    clock = s.clock;
    const bool pauses = tick >= 11 && tick <= 19;
    EXPECT_EQ(s.paused, pauses) << tick;
    EXPECT_EQ(path2026::stomp_paused(50, 500, 500, tick - 1), pauses) << tick;
    EXPECT_EQ(s.clock, tick == 20 ? 0 : tick == 21 ? 50 : static_cast<std::int32_t>(tick * 50)) << tick;
  }
  // A card that never stomps: the clock stands still and nothing pauses.
  EXPECT_EQ(path2026::stomp_clock_step(70, 50, 0, 500).clock, 70);
  EXPECT_FALSE(path2026::stomp_clock_step(70, 50, 0, 500).paused);
  EXPECT_FALSE(path2026::stomp_paused(50, 0, 500, 12));
}

TEST(Path2026Laws, GoalCellKeepsTheColumnUnderTheTargetAndWalksTheRow) {
  const Arena a = grid(36, 64);
  struct Case {
    Vec2 p;
    Vec2 t;
    std::int32_t half;
    std::int32_t reach;
    Cell goal;
  } const cases[] = {
      {{50000, 100000}, {100000, 400000}, 1000, 20000, {11, 42}},   // column clamped to the target's
      {{50000, 100000}, {100000, 400000}, 20000, 20000, {8, 44}},   // its near column, too far aside: its row
      {{95000, 100000}, {100000, 400000}, 20000, 20000, {10, 42}},  // under the span: the mover's own
      {{50000, 100000}, {100000, 400000}, 1000, 0, {11, 44}},       // never in reach: the target's row
      {{100000, 420000}, {100000, 400000}, 1000, 20000, {11, 46}},  // from above, walking down
      {{103500, 100000}, {103500, 400000}, 1000, 17500, {11, 42}},  // a centre exactly at reach
  };
  for (const auto& c : cases) {
    const Cell got = path2026::reach_cell(a, c.p, c.t, c.half, c.reach);
    EXPECT_EQ(std::pair(got.col, got.row), std::pair(c.goal.col, c.goal.row)) << testing::PrintToString(c.p) << c.half;
  }
}

TEST(Path2026Plan, HeuristicIsTheChamferDistanceFromTheGoalSet) {
  // Goals at (0, 0) and (3, 2) on a 4 x 3 grid.
  struct Case {
    HeuristicForm form;
    std::vector<std::int32_t> h;
  } const cases[] = {
      {HeuristicForm::ChebyshevOverGoalSet, {0, 5, 10, 10, 5, 5, 5, 5, 10, 10, 5, 0}},
      {HeuristicForm::OctileOverGoalSet, {0, 5, 10, 10, 5, 7, 7, 5, 10, 10, 5, 0}},
  };
  for (const auto& k : cases) {
    Calib c = shipped_calib_clone();
    c.heuristic_form = k.form;
    std::vector<std::int32_t> h(12, 536870911);
    h[0] = 0;
    h[11] = 0;
    path2026::goal_set_heuristic(4, 3, path2026::heuristic_weights(c), h);
    EXPECT_EQ(h, k.h) << static_cast<int>(k.form);
  }
}

TEST(Path2026Plan, FoundAndEmptyCases) {
  const Calib& c = shipped_calib();
  const Arena open = grid(5, 5);
  // Straight down a column: the one cheapest route, goal first, the start left out.
  auto p = plan(open, c, centre({0, 0}), centre({0, 4}), 0);
  EXPECT_TRUE(p.found);
  EXPECT_EQ(p.route, centres({{0, 4}, {0, 3}, {0, 2}, {0, 1}}));
  // Already in the goal set: found, nothing to walk.
  p = plan(open, c, Vec2{7500, 4500}, centre({1, 0}), 9000);
  EXPECT_TRUE(p.found);
  EXPECT_TRUE(p.route.empty());
  // No cell centre within reach: no goal at all.
  p = plan(open, c, centre({0, 0}), Vec2{9000, 9000}, 6000);
  EXPECT_FALSE(p.found);
  EXPECT_TRUE(p.route.empty());
  // A river with one dry cell: the route takes it and never enters water.
  const Arena river = grid(5, 5, {{{0, 2}, kWater}, {{1, 2}, kWater}, {{2, 2}, kWater}, {{3, 2}, kWater}});
  p = plan(river, c, centre({0, 0}), centre({0, 4}), 0);
  ASSERT_TRUE(p.found);
  EXPECT_EQ(p.route.front(), centre({0, 4}));
  Vec2 next = centre({0, 0});
  for (auto it = p.route.rbegin(); it != p.route.rend(); ++it) {
    EXPECT_EQ(river.bits_at(*it) & kWater, 0) << testing::PrintToString(*it);
    EXPECT_LE(std::max(std::abs(it->x - next.x), std::abs(it->y - next.y)), 9000) << testing::PrintToString(*it);
    next = *it;
  }
  EXPECT_NE(std::find(p.route.begin(), p.route.end(), centre({4, 2})), p.route.end());
  // Walled in by water: no route.
  const Arena walled = grid(5, 5, {{{0, 2}, kWater}, {{1, 2}, kWater}, {{2, 2}, kWater}, {{3, 2}, kWater}, {{4, 2}, kWater}});
  p = plan(walled, c, centre({0, 0}), centre({0, 4}), 0);
  EXPECT_FALSE(p.found);
  EXPECT_TRUE(p.route.empty());
}

TEST(Path2026Plan, NoDeployCellsAreEnteredOnlyAsTheGoal) {
  const Calib& c = shipped_calib();
  const Arena a = grid(3, 5, {{{0, 2}, kNoDeploy}, {{1, 2}, kNoDeploy}, {{2, 2}, kNoDeploy}});
  EXPECT_FALSE(plan(a, c, centre({1, 0}), centre({1, 4}), 0).found);
  const auto p = plan(a, c, centre({1, 0}), centre({1, 2}), 0);
  EXPECT_TRUE(p.found);
  EXPECT_EQ(p.route, centres({{1, 2}, {1, 1}}));
}

TEST(Path2026Plan, BuildingBoxesUnderBothTreatments) {
  // A one-cell corridor through a river row, a building standing in it.
  const auto corridor = [](std::int32_t col, std::uint8_t corridor_bits) {
    std::vector<std::pair<Cell, std::uint8_t>> bits;
    for (std::int32_t k = 0; k < 3; ++k) bits.push_back({{k, 2}, k == col ? corridor_bits : kWater});
    return grid(3, 5, bits);
  };
  const Obstacle in_middle = building(7, 1, centre({1, 2}), 4000);
  // Its centre off the grid: the box is clipped to the edge column, not dropped.
  const Obstacle off_edge = building(8, 1, Vec2{-1000, 22500}, 4000);
  const auto through = [](std::int32_t col) { return centres({{col, 4}, {col, 3}, {col, 2}, {col, 1}}); };
  struct Case {
    const char* what;
    OccludedCells treatment;
    std::int32_t col;
    std::uint8_t corridor_bits;
    Obstacle b;
    std::optional<EntityId> ignore;
    bool found;
    bool straight_up = true;  // the route climbs the corridor's column from the bottom
  } const cases[] = {
      {"cost_50 crosses the box", OccludedCells::Cost50, 1, 0, in_middle, std::nullopt, true},
      {"block stops at it", OccludedCells::Block, 1, 0, in_middle, std::nullopt, false},
      {"its own target is no obstacle", OccludedCells::Block, 1, 0, in_middle, EntityId{7, 1}, true},
      {"another generation is", OccludedCells::Block, 1, 0, in_middle, EntityId{7, 2}, false},
      {"a box over a no-deploy cell", OccludedCells::Cost50, 1, kNoDeploy, in_middle, std::nullopt, true},
      {"clipped at the edge", OccludedCells::Block, 0, 0, off_edge, std::nullopt, false},
      {"clipped, under cost_50", OccludedCells::Cost50, 0, 0, off_edge, std::nullopt, true},
      // It spans [10000, 18000): the corridor's column from 18000 on stays open.
      {"a box ending on a column's edge", OccludedCells::Block, 2, 0, building(9, 1, Vec2{14000, 22500}, 4000),
       std::nullopt, true, false},
      // It spans rows [10000, 18000): the river row from 18000 on stays open.
      {"a box ending on a row's edge", OccludedCells::Block, 1, 0, building(9, 1, Vec2{13500, 14000}, 4000),
       std::nullopt, true, false},
      {"a building of radius 0 leaves no box", OccludedCells::Block, 1, 0, building(7, 1, centre({1, 2}), 0),
       std::nullopt, true},
  };
  for (const auto& k : cases) {
    Calib c = shipped_calib_clone();
    c.occluded_cells = k.treatment;
    const auto p = plan(corridor(k.col, k.corridor_bits), c, centre({1, 0}), centre({k.col, 4}), 0, {k.b}, k.ignore);
    EXPECT_EQ(p.found, k.found) << k.what;
    if (k.found && k.straight_up) {
      EXPECT_EQ(p.route, through(k.col)) << k.what;
    }
  }
  // A box over water leaves it water: the route goes the long way round to the one open column.
  {
    std::vector<std::pair<Cell, std::uint8_t>> river;
    for (std::int32_t k = 0; k < 6; ++k) river.push_back({{k, 2}, kWater});
    const auto p = plan(grid(7, 5, river), shipped_calib(), centre({0, 0}), centre({0, 4}), 0,
                        {building(9, 1, centre({0, 2}), 4000)});
    ASSERT_TRUE(p.found);
    EXPECT_NE(std::find(p.route.begin(), p.route.end(), centre({6, 2})), p.route.end());
  }
  // Under cost_50 a box in open ground is walked round when that is cheaper.
  const auto p = plan(grid(3, 5), shipped_calib(), centre({1, 0}), centre({1, 4}), 0, {in_middle});
  ASSERT_TRUE(p.found);
  EXPECT_EQ(p.route.size(), 4u);
  EXPECT_EQ(std::find(p.route.begin(), p.route.end(), centre({1, 2})), p.route.end());
}

TEST(Path2026Plan, EitherLaneIsRoad) {
  // Two road cells beside the straight column: 7 + 5 + 11 beats 8 + 8 + 8.
  for (const std::uint8_t lane : {path_test::kLaneLeft, path_test::kLaneRight}) {
    const auto p = plan(grid(3, 4, {{{1, 1}, lane}, {{1, 2}, lane}}), shipped_calib(), centre({0, 0}), centre({0, 3}), 0);
    ASSERT_TRUE(p.found);
    EXPECT_EQ(p.route, centres({{0, 3}, {1, 2}, {1, 1}})) << int{lane};
  }
}

TEST(Path2026Plan, TieBreakPicksBetweenEquallyCheapRoutes) {
  // From (1, 0) a straight step into plain ground and a diagonal into a road cost alike (7), and
  // each leads straight on into the goal set {(1, 2), (2, 2)}: the push order decides.
  const Arena a = grid(4, 4, {{{2, 1}, kLane}});
  struct Case {
    TieBreak order;
    std::vector<Vec2> route;
  } const cases[] = {
      {TieBreak::OrthoFirstPlaceholder, centres({{1, 2}, {1, 1}})},
      {TieBreak::RowMajor, centres({{1, 2}, {1, 1}})},
      {TieBreak::DiagFirst, centres({{2, 2}, {2, 1}})},
  };
  for (const auto& k : cases) {
    Calib c = shipped_calib_clone();
    c.path_cost_default = 7;
    c.path_cost_road = 5;
    c.tie_break = k.order;
    const auto p = plan(a, c, centre({1, 0}), Vec2{18000, 22500}, 4500);
    EXPECT_TRUE(p.found);
    EXPECT_EQ(p.route, k.route) << static_cast<int>(k.order);
  }
}

TEST(Path2026Plan, NorthIsTriedBeforeSouthOnAnEvenDetour) {
  // East is water: round it to the north or to the south, at the same price either way.
  const Arena a = grid(3, 5, {{{1, 1}, kWater}, {{1, 2}, kWater}, {{1, 3}, kWater}});
  for (const TieBreak order : {TieBreak::OrthoFirstPlaceholder, TieBreak::RowMajor, TieBreak::DiagFirst}) {
    Calib c = shipped_calib_clone();
    c.tie_break = order;
    const auto p = plan(a, c, centre({0, 2}), centre({2, 2}), 0);
    EXPECT_TRUE(p.found);
    EXPECT_EQ(p.route, centres({{2, 2}, {2, 1}, {1, 0}, {0, 1}})) << static_cast<int>(order);
  }
}

// The search as the law states it, on the cost field, goal set and heuristic a plan left in its
// arrays: keys (f, h, push order, cell) on a plain queue, a key of a closed cell skipped.
std::vector<Vec2> searched_as_stated(const Arena& a, const Calib& c, const NavRequest& req,
                                     const path2026::SearchArrays& w) {
  using Key = std::tuple<std::int32_t, std::int32_t, std::uint32_t, std::int32_t>;
  std::priority_queue<Key, std::vector<Key>, std::greater<>> open;
  const std::size_t n = w.cost.size();
  std::vector<std::int32_t> g(n, std::numeric_limits<std::int32_t>::max()), parent(n, -1);
  std::vector<std::uint8_t> closed(n, 0);
  const path2026::Cell sc = path2026::cell_of(a, req.pos);
  const std::int32_t start = sc.row * a.cols + sc.col;
  g[static_cast<std::size_t>(start)] = 0;
  std::uint32_t seq = 0;
  open.emplace(w.h[static_cast<std::size_t>(start)], w.h[static_cast<std::size_t>(start)], seq, start);
  const std::pair<int, int> orders[3][8] = {
      {{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}},
      {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}},
      {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {0, -1}, {0, 1}, {-1, 0}, {1, 0}}};
  const auto& order = orders[static_cast<std::size_t>(c.tie_break)];
  const auto sat = [](std::int64_t v) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(v, std::numeric_limits<std::int32_t>::max()));
  };
  while (!open.empty()) {
    const std::int32_t cur = std::get<3>(open.top());
    open.pop();
    if (closed[static_cast<std::size_t>(cur)]) continue;
    closed[static_cast<std::size_t>(cur)] = 1;
    if (w.goal[static_cast<std::size_t>(cur)]) {
      std::vector<Vec2> route;
      for (std::int32_t k = cur; k != -1 && k != start; k = parent[static_cast<std::size_t>(k)])
        route.push_back(path2026::cell_centre(a, k));
      return route;
    }
    for (const auto& [dc, dr] : order) {
      const std::int32_t nc = cur % a.cols + dc, nr = cur / a.cols + dr;
      if (nc < 0 || nc >= a.cols || nr < 0 || nr >= a.rows) continue;
      const auto q = static_cast<std::size_t>(nr * a.cols + nc);
      if (closed[q]) continue;
      std::int32_t cost = w.cost[q];
      if (cost == path2026::kImpassable) continue;
      if (cost == path2026::kOccluded) {
        if (!w.goal[q]) continue;
        cost = c.path_cost_default;
      }
      if (dc != 0 && dr != 0) cost = static_cast<std::int32_t>(std::int64_t{cost} * c.diag_num / c.diag_den);
      const std::int32_t gq = sat(std::int64_t{g[static_cast<std::size_t>(cur)]} + cost);
      if (gq >= g[q]) continue;
      g[q] = gq;
      parent[q] = cur;
      open.emplace(sat(std::int64_t{gq} + w.h[q]), w.h[q], ++seq, static_cast<std::int32_t>(q));
    }
  }
  return {};
}

// Random walks past random buildings, under every tie-break, heuristic form and treatment, and
// dear costs: the planner finds what the stated search finds.
TEST(Path2026Plan, PlansAsTheStatedSearch) {
  const Arena& a = shipped_arena();
  std::uint64_t seed = 2026;
  const auto next = [&](std::int64_t lo, std::int64_t hi) {
    seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
    return static_cast<std::int32_t>(lo + static_cast<std::int64_t>(seed % static_cast<std::uint64_t>(hi - lo + 1)));
  };
  const TieBreak orders[] = {TieBreak::OrthoFirstPlaceholder, TieBreak::RowMajor, TieBreak::DiagFirst};
  int compared = 0;
  for (int trial = 0; trial < 600; ++trial) {
    Calib c = shipped_calib_clone();
    c.tie_break = orders[trial % 3];
    c.heuristic_form = trial % 2 ? HeuristicForm::OctileOverGoalSet : HeuristicForm::ChebyshevOverGoalSet;
    c.occluded_cells = trial % 5 ? OccludedCells::Cost50 : OccludedCells::Block;
    if (trial % 7 == 0) c.path_cost_building = next(100, 400);
    if (trial % 11 == 0) c.path_cost_heuristic = next(6, 40);
    std::vector<Obstacle> obstacles;
    for (int k = next(0, 5); k > 0; --k)
      obstacles.push_back(building(k, 1, {next(0, a.width), next(0, a.height)}, next(3000, 20000)));
    NavRequest req;
    req.pos = {next(0, a.width), next(0, a.height)};
    req.target_pos = {next(0, a.width), next(0, a.height)};
    req.reach = next(0, 40000);
    path2026::SearchArrays w;
    std::vector<Vec2> route;
    const bool found = path2026::plan_cells(PlanContext{a, obstacles}, c, req, w, route);
    // The early answers (start in reach, no goal in reach) build no field to search.
    const path2026::Cell sc = path2026::cell_of(a, req.pos);
    if (w.cost.empty() || std::ranges::count(w.goal, 1) == 0 ||
        w.goal[static_cast<std::size_t>(sc.row * a.cols + sc.col)] != 0)
      continue;
    const std::vector<Vec2> stated = searched_as_stated(a, c, req, w);
    EXPECT_EQ(found, !stated.empty() || std::ranges::count(w.goal, 1) == 0) << "trial " << trial;
    EXPECT_EQ(route, stated) << "trial " << trial;
    ++compared;
  }
  EXPECT_GT(compared, 300);
}

}  // namespace path2026_test
}  // namespace kobrant
