// The 2026 walk's way out of a dead end: where the goal-set search finds no way, the walk's plan
// crosses as few barred cells as it must (no-deploy and boxed cells, water only from water), and
// takes the search's own route wherever that finds one. A plan that found no way is kept until
// its inputs change, and gives the states a fresh search gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "arena/shipped_arena.hpp"
#include "calib/calib_shipped.hpp"
#include "card/card_db.hpp"
#include "combat_support.hpp"
#include "fixed_test_print.hpp"
#include "path/path2026.hpp"
#include "path_support.hpp"
#include "reload_support.hpp"

namespace kobrant {
namespace path2026_reach_test {

using path2026::Cell;

// A grid drawn row by row: '#' no-deploy, 'W' water, '.' plain ground.
Arena drawn(const std::vector<std::string>& rows) {
  std::vector<std::pair<Vec2, std::uint8_t>> bits;
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      const char k = rows[r][c];
      if (k != '.') bits.push_back({Vec2{static_cast<std::int32_t>(c), static_cast<std::int32_t>(r)},
                                    k == '#' ? path_test::kNoDeploy : path_test::kWater});
    }
  return path_test::small_arena(static_cast<std::int32_t>(rows[0].size()), static_cast<std::int32_t>(rows.size()), bits);
}

Vec2 centre(Cell c) { return Vec2{c.col * 9000 + 4500, c.row * 9000 + 4500}; }

struct Planned {
  bool found = false;
  std::vector<Vec2> route;
};

Planned planned(bool way_out, const Arena& a, const Calib& c, const NavRequest& req, path2026::SearchArrays& w,
                std::vector<Obstacle> obstacles = {}) {
  Planned p;
  const PlanContext ctx{a, obstacles};
  p.found = way_out ? path2026::plan_route(ctx, c, req, w, p.route) : path2026::plan_cells(ctx, c, req, w, p.route);
  return p;
}

NavRequest between(Cell from, Cell to) {
  NavRequest req;
  req.pos = centre(from);
  req.target_pos = centre(to);
  return req;
}

TEST(Path2026WayOut, CrossesAsFewBarredCellsAsItMust) {
  struct Case {
    const char* what;
    std::vector<std::string> map;
    Cell from;
    Cell to;
    bool law_finds;
    bool found;
    std::vector<Cell> route;  // goal first; checked when found
  } const cases[] = {
      {"a wall with a gap: the law's route through the gap",
       {".....", ".....", "####.", ".....", "....."}, {0, 0}, {0, 4}, true, true,
       {{0, 4}, {1, 3}, {2, 3}, {3, 3}, {4, 2}, {3, 1}, {2, 1}, {1, 1}}},
      {"a wall without a gap: crossed at one cell", {"...", "...", "###", "...", "..."}, {1, 0}, {1, 4}, false, true,
       {{1, 4}, {1, 3}, {1, 2}, {1, 1}}},
      {"a wall two deep: crossed straight through", {"...", "...", "###", "###", "...", "..."}, {1, 0}, {1, 5}, false,
       true, {{1, 5}, {1, 4}, {1, 3}, {1, 2}, {1, 1}}},
      {"a goal inside its no-deploy block: through the ring", {".....", ".###.", ".###.", ".###.", "....."}, {2, 4},
       {2, 2}, false, true, {{2, 2}, {2, 3}}},
      {"a start in a no-deploy pocket: out of it", {"###..", "###..", ".....", "....."}, {0, 0}, {0, 3}, false, true,
       {{0, 3}, {0, 2}, {0, 1}}},
      {"a start deep in the river: out by the fewest wet cells", {".....", "WWWW.", "WWWW.", "WWWW.", "....."}, {1, 2},
       {1, 4}, false, true, {{1, 4}, {1, 3}}},
      {"a start on the river's edge: the law's way, by the bridge", {".....", "WWWW.", "WWWW.", "WWWW.", "....."},
       {1, 1}, {1, 4}, true, true, {{1, 4}, {2, 4}, {3, 4}, {4, 3}, {4, 2}, {4, 1}, {3, 0}, {2, 0}}},
      {"dry ground never walks into the river", {"...", "...", "WWW", "...", "..."}, {1, 0}, {1, 4}, false, false, {}},
      {"nor to a goal over water", {"...", "...", "WWW", "...", "..."}, {1, 0}, {1, 2}, false, false, {}},
  };
  const Calib& c = shipped_calib();
  path2026::SearchArrays w;
  for (const auto& k : cases) {
    const Arena a = drawn(k.map);
    const NavRequest req = between(k.from, k.to);
    const Planned law = planned(false, a, c, req, w);
    const Planned walk = planned(true, a, c, req, w);
    EXPECT_EQ(law.found, k.law_finds) << k.what;
    EXPECT_EQ(walk.found, k.found) << k.what;
    if (law.found) {
      EXPECT_EQ(walk.route, law.route) << k.what;
    }
    std::vector<Vec2> want;
    for (const Cell cell : k.route) want.push_back(centre(cell));
    EXPECT_EQ(walk.route, want) << k.what;
  }
}

TEST(Path2026WayOut, BoxesUnderBlockAreCrossedOnlyWhenNothingElseLeads) {
  // A one-cell corridor through a river row, a building standing in it: under `block` the law
  // stops at the box, the walk crosses it.
  Calib c = shipped_calib_clone();
  c.occluded_cells = OccludedCells::Block;
  const Arena a = drawn({"...", "...", "W.W", "...", "..."});
  Obstacle o;
  o.footprint = Footprint::circle(centre({1, 2}), 4000);
  o.slot = 7;
  o.generation = 1;
  o.radius = 4000;
  path2026::SearchArrays w;
  const NavRequest req = between({1, 0}, {1, 4});
  EXPECT_FALSE(planned(false, a, c, req, w, {o}).found);
  const Planned walk = planned(true, a, c, req, w, {o});
  EXPECT_TRUE(walk.found);
  EXPECT_EQ(walk.route, (std::vector<Vec2>{centre({1, 4}), centre({1, 3}), centre({1, 2}), centre({1, 1})}));
}

// The fewest barred cells a way from the start into the goal set crosses, as plain breadth-first
// layers over the cost field and goal flags a plan left: a goal ends a way, water is entered only
// from water. -1 when there is no way.
int fewest_crossings(const Arena& a, const path2026::SearchArrays& w, Cell from) {
  const auto n = static_cast<std::int32_t>(w.cost.size());
  const auto wet = [&](std::int32_t i) { return w.cost[static_cast<std::size_t>(i)] == path2026::kImpassable; };
  const auto barred = [&](std::int32_t i) {
    const std::int32_t c = w.cost[static_cast<std::size_t>(i)];
    return c == path2026::kImpassable || (c == path2026::kOccluded && !w.goal[static_cast<std::size_t>(i)]);
  };
  std::vector<int> crossed(static_cast<std::size_t>(n), std::numeric_limits<int>::max());
  std::deque<std::int32_t> queue;
  const std::int32_t s = from.row * a.cols + from.col;
  crossed[static_cast<std::size_t>(s)] = 0;
  queue.push_back(s);
  int best = -1;
  while (!queue.empty()) {
    const std::int32_t i = queue.front();
    queue.pop_front();
    const int here = crossed[static_cast<std::size_t>(i)];
    if (i != s && w.goal[static_cast<std::size_t>(i)]) {
      if (best < 0 || here < best) best = here;
      continue;
    }
    for (int dr = -1; dr <= 1; ++dr)
      for (int dc = -1; dc <= 1; ++dc) {
        const std::int32_t col = i % a.cols + dc, row = i / a.cols + dr;
        if ((dr == 0 && dc == 0) || col < 0 || row < 0 || col >= a.cols || row >= a.rows) continue;
        const std::int32_t q = row * a.cols + col;
        if (wet(q) && !wet(i)) continue;
        const int via = here + (barred(q) ? 1 : 0);
        if (via >= crossed[static_cast<std::size_t>(q)]) continue;
        crossed[static_cast<std::size_t>(q)] = via;
        if (barred(q))
          queue.push_back(q);
        else
          queue.push_front(q);
      }
  }
  return best;
}

// Random requests on the shipped arena, past random buildings, under every law the calibration
// offers: the walk's route is the law's wherever the law finds one; elsewhere it is a chain of
// neighbouring cells into the goal set that crosses the fewest barred cells, its water cells
// (if any) leading straight out of the river it starts in.
TEST(Path2026WayOut, TakesTheLawsRouteWheneverTheLawFindsOne) {
  const Arena& a = shipped_arena();
  std::uint64_t seed = 47;
  const auto next = [&](std::int64_t lo, std::int64_t hi) {
    seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
    return static_cast<std::int32_t>(lo + static_cast<std::int64_t>(seed % static_cast<std::uint64_t>(hi - lo + 1)));
  };
  const TieBreak orders[] = {TieBreak::OrthoFirstPlaceholder, TieBreak::RowMajor, TieBreak::DiagFirst};
  int same = 0, out = 0;
  path2026::SearchArrays w;
  for (int trial = 0; trial < 1500; ++trial) {
    Calib c = shipped_calib_clone();
    c.tie_break = orders[trial % 3];
    c.heuristic_form = trial % 2 ? HeuristicForm::OctileOverGoalSet : HeuristicForm::ChebyshevOverGoalSet;
    c.occluded_cells = trial % 5 ? OccludedCells::Cost50 : OccludedCells::Block;
    std::vector<Obstacle> obstacles;
    for (int k = next(0, 5); k > 0; --k) {
      Obstacle o;
      o.radius = next(3000, 20000);
      o.footprint = Footprint::circle({next(0, a.width), next(0, a.height)}, o.radius);
      o.slot = k;
      o.generation = 1;
      obstacles.push_back(o);
    }
    // Every third request starts in the river, a no-deploy corner or the king's block, and every
    // third aims at a king.
    NavRequest req;
    const Vec2 starts[] = {{next(0, a.width), next(0, a.height)}, {next(0, a.width), next(279000, 297000)},
                           {next(0, 90000), next(0, 18000)}, {next(135000, 189000), next(27000, 81000)}};
    req.pos = trial % 3 == 0 ? starts[next(1, 3)] : starts[0];
    req.target_pos = trial % 3 == 1 ? Vec2{162000, next(0, 1) ? 54000 : 522000} : Vec2{next(0, a.width), next(0, a.height)};
    req.reach = next(0, 40000);
    const Planned law = planned(false, a, c, req, w, obstacles);
    const Planned walk = planned(true, a, c, req, w, obstacles);
    if (law.found) {
      EXPECT_TRUE(walk.found) << "trial " << trial;
      EXPECT_EQ(walk.route, law.route) << "trial " << trial;
      ++same;
      continue;
    }
    // The early answers (no goal in reach) build no field to search.
    if (w.cost.empty() || std::ranges::count(w.goal, 1) == 0) continue;
    const Cell from = path2026::cell_of(a, req.pos);
    const int fewest = fewest_crossings(a, w, from);
    ASSERT_EQ(walk.found, fewest >= 0) << "trial " << trial;
    if (!walk.found) continue;
    ++out;
    const auto index = [&](Vec2 p) {
      const Cell k = path2026::cell_of(a, p);
      return k.row * a.cols + k.col;
    };
    EXPECT_TRUE(w.goal[static_cast<std::size_t>(index(walk.route.front()))]) << "trial " << trial;
    int crossed = 0;
    bool dry = w.cost[static_cast<std::size_t>(index(req.pos))] != path2026::kImpassable;
    Cell at = from;
    for (auto it = walk.route.rbegin(); it != walk.route.rend(); ++it) {
      const Cell k = path2026::cell_of(a, *it);
      EXPECT_LE(std::max(std::abs(k.col - at.col), std::abs(k.row - at.row)), 1) << "trial " << trial;
      const std::int32_t cost = w.cost[static_cast<std::size_t>(index(*it))];
      const bool wet = cost == path2026::kImpassable;
      EXPECT_FALSE(wet && dry) << "trial " << trial << " walks into the river";
      dry = dry || !wet;
      crossed += wet || (cost == path2026::kOccluded && !w.goal[static_cast<std::size_t>(index(*it))]) ? 1 : 0;
      at = k;
    }
    EXPECT_EQ(crossed, fewest) << "trial " << trial;
  }
  EXPECT_GT(same, 300);
  EXPECT_GT(out, 100);
}

// --- the walk in a battle ----------------------------------------------------------------------

void trace_fitted(Calib& c) { c.path_search = PathSearch::TraceFittedAstar; }

// A Musketeer with no reach beyond its own body after Minions held still over the middle of the
// river: every cell in its reach is water, so its plan finds no way, tick after tick.
struct Stranded {
  combat_test::Board b = combat_test::board(
      [](CardDb& db) {
        combat_test::card(db, "Musketeer").range = 0;
        combat_test::card(db, "Minions").speed = 0;
      },
      trace_fitted);
  std::uint32_t musketeer = 0;
  EntityId minions;
  Stranded() {
    musketeer = b.put(Team::Blue, "Musketeer", {150000, 240000}).index;
    minions = b.put(Team::Red, "Minions", {150000, 288000});
  }
};

TEST(Path2026Walk, AFailedPlanIsKeptAndGivesWhatAFreshSearchGives) {
  Stranded kept, fresh;
  BattleState& a = *kept.b.st;
  BattleState& b = *fresh.b.st;
  const std::uint32_t u = kept.musketeer;
  for (int t = 0; t < 120; ++t) {
    if (t == 60) {
      // A building of its own side comes: what was kept is dropped, and the plan searched again.
      kept.b.put(Team::Blue, "Cannon", {250000, 100000});
      fresh.b.put(Team::Blue, "Cannon", {250000, 100000});
    }
    a.scratch.plan2026.nodes.clear();
    b.path_rt.no_route_requests.clear();
    a.tick_once();
    b.tick_once();
    ASSERT_EQ(a.state_hash(false), b.state_hash(false)) << "tick " << t;
    ASSERT_TRUE(a.ents.alive[u]);
    ASSERT_TRUE(a.ents.route[u].empty());
    ASSERT_EQ(a.ents.target[u], kept.minions) << "it chases the Minions";
    // Once it failed, its plan is not searched again until the buildings change.
    const bool searched = !a.scratch.plan2026.nodes.empty();
    EXPECT_EQ(searched, t == 0 || t == 60) << "tick " << t;
    EXPECT_GE(a.path_rt.no_route_requests.at(u).start, 0);
  }
  EXPECT_EQ(a.ents.pos[u], Vec2(150000, 240000));
}

TEST(Path2026Walk, WhatIsKeptSurvivesACopyAndALoad) {
  Stranded s;
  BattleState& a = *s.b.st;
  // A walker too, that plans and replans as it goes.
  const std::uint32_t k = s.b.put(Team::Blue, "Knight", {70000, 120000}).index;
  for (int t = 0; t < 30; ++t) a.tick_once();
  ASSERT_GE(a.path_rt.no_route_requests.at(s.musketeer).start, 0);
  BattleState copy = a;
  for (int t = 0; t < 200; ++t) {
    a.tick_once();
    copy.tick_once();
    ASSERT_EQ(copy.state_hash(false), a.state_hash(false)) << "tick " << t;
  }
  EXPECT_NE(a.ents.pos[k], Vec2(70000, 120000));
  std::mt19937 rnd(5);
  EXPECT_TRUE(combat_test::reloads_alike(s.b, a, a.tick + 40, a.tick + 200, rnd, [](BattleState&, std::mt19937&) {}));
}

}  // namespace path2026_reach_test
}  // namespace kobrant
