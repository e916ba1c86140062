// The cost of one plan of each frame-planned path model: a ground unit walking from its own half
// over the river to a target near the far princess tower, a building on its way to the bridge
// and one beside the far bank.
#include <benchmark/benchmark.h>

#include <vector>

#include "arena/shipped_arena.hpp"
#include "calib/calib_shipped.hpp"
#include "path/grid16402.hpp"
#include "path/pathfinder.hpp"

namespace {

using namespace kobrant;

std::vector<Obstacle> buildings() {
  std::vector<Obstacle> list;
  const auto add = [&](Footprint f, std::int32_t slot) {
    Obstacle o;
    o.footprint = f;
    o.slot = slot;
    o.radius = f.bounding_radius();
    list.push_back(o);
  };
  add(Footprint::box(Rect{{72000, 180000}, {90000, 198000}}), 1);  // on the line from start to bridge
  add(Footprint::circle({90000, 340000}, 9000), 2);                 // past the far bank
  add(Footprint::box(Rect{{49500, 445500}, {76500, 472500}}), 3);  // a princess tower
  add(Footprint::box(Rect{{247500, 445500}, {274500, 472500}}), 4);
  return list;
}

// A unit of a knight's size and pace on its way to the far tower.
NavRequest walker(Vec2 pos) {
  NavRequest req;
  req.pos = pos;
  req.target_pos = {63000, 430000};
  req.radius = 5400;
  req.sight_range = 99000;
  req.speed = 900;
  return req;
}

void plan(benchmark::State& state, PathModel model) {
  const std::vector<Obstacle> obstacles = buildings();
  const PlanContext ctx{shipped_arena(), obstacles};
  const NavRequest req = walker({100000, 150000});
  const Pathfinder& p = pathfinder_for(model);
  for (auto _ : state) benchmark::DoNotOptimize(p.plan(ctx, req));
}

void BM_PlanLaneFlow(benchmark::State& state) { plan(state, PathModel::LaneFlow); }
BENCHMARK(BM_PlanLaneFlow);

void BM_PlanGridAStar(benchmark::State& state) { plan(state, PathModel::GridAStar); }
BENCHMARK(BM_PlanGridAStar);

void BM_PlanDiagonal(benchmark::State& state) { plan(state, PathModel::Post2025Diagonal); }
BENCHMARK(BM_PlanDiagonal);

// Steering runs every leg of every walking unit: one look ahead past the building.
void BM_SteerLaneFlow(benchmark::State& state) {
  const std::vector<Obstacle> obstacles = buildings();
  const PlanContext ctx{shipped_arena(), obstacles};
  const NavRequest req = walker({84000, 172000});
  const Pathfinder& p = pathfinder_for(PathModel::LaneFlow);
  for (auto _ : state) benchmark::DoNotOptimize(p.steer(ctx, req, {63000, 261000}));
}
BENCHMARK(BM_SteerLaneFlow);

// One search on the half-tile grid with the buildings above stamped in, again and again on the
// same costs: a short walk on one bank, and a walk from one side's corner to the other's far
// corner, which opens most of the grid.
void grid_search(benchmark::State& state, path16402::Cell from, path16402::Cell to) {
  path16402::Grid16402 grid = path16402::new_grid(shipped_arena(), shipped_calib());
  path16402::refresh(grid, buildings(), {1, 1});
  const path16402::WalkerCost cost{&grid.terrain, &grid.occ, false, grid.stamp};
  std::size_t cells = 0;
  for (auto _ : state) {
    const auto route = path16402::search(grid.search, from.col, from.row, to.col, to.row, cost);
    cells = route.size();
    benchmark::DoNotOptimize(route.data());
  }
  state.counters["route"] = static_cast<double>(cells);
  state.counters["opened"] = grid.search.opened_len;
}

void BM_GridSearchShort(benchmark::State& state) { grid_search(state, {10, 20}, {13, 25}); }
BENCHMARK(BM_GridSearchShort);

void BM_GridSearchAcross(benchmark::State& state) { grid_search(state, {2, 3}, {33, 60}); }
BENCHMARK(BM_GridSearchAcross);

}  // namespace
