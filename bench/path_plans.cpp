// The cost of one plan of each frame-planned path model: a ground unit walking from its own half
// over the river to a target near the far princess tower, a building on its way to the bridge
// and one beside the far bank.
#include <benchmark/benchmark.h>

#include <vector>

#include "arena/shipped_arena.hpp"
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

}  // namespace
