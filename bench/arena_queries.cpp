// Per-call cost of the arena queries that run per unit: the closed-point bits, the land
// searches and a footprint push, and of laying a small formation.
#include <benchmark/benchmark.h>

#include "arena/shipped_arena.hpp"
#include "formation/formation_layout.hpp"
#include "formation/ring_offsets.hpp"

namespace {

// x advances by 7919 modulo 324000, so each call probes a different point rather than one the
// caches keep; y = 288000 - x / 2 moves with it, e.g. x = 7919 gives the point (7919, 284041).
void BM_BitsAt(benchmark::State& state) {
  const kobrant::Arena& a = kobrant::shipped_arena();
  std::int32_t x = 0;
  for (auto _ : state) {
    x = (x + 7919) % 324000;
    benchmark::DoNotOptimize(a.bits_at({x, 288000 - x / 2}));
  }
}
BENCHMARK(BM_BitsAt);

void BM_NearestPassableGround(benchmark::State& state) {
  const kobrant::Arena& a = kobrant::shipped_arena();
  for (auto _ : state) benchmark::DoNotOptimize(kobrant::nearest_passable_ground(a, {100000, 288000}, false));
}
BENCHMARK(BM_NearestPassableGround);

void BM_NearestLandGrid(benchmark::State& state) {
  const kobrant::Arena& a = kobrant::shipped_arena();
  for (auto _ : state) benchmark::DoNotOptimize(kobrant::nearest_land_grid(a, {162000, 288000}));
}
BENCHMARK(BM_NearestLandGrid);

// The point's x stays at 130000 while y sweeps from 20000 to 90000 in steps of 13 and then wraps,
// so calls fall both within and outside the box's y span of 27000 to 81000.
void BM_FootprintPushOut(benchmark::State& state) {
  const kobrant::Footprint f = kobrant::Footprint::box({{135000, 27000}, {189000, 81000}});
  std::int32_t y = 20000;
  for (auto _ : state) {
    y = y >= 90000 ? 20000 : y + 13;
    benchmark::DoNotOptimize(f.push_out({130000, y}, 9000, false));
  }
}
BENCHMARK(BM_FootprintPushOut);

void BM_MemberOffset(benchmark::State& state) {
  // k cycles through 0, 1, 2 so that each of the ring's three members is asked in turn.
  const kobrant::RingContext ctx{3, 0, 700, 0, 0, 2, false};
  std::int32_t k = 0;
  for (auto _ : state) {
    k = (k + 1) % 3;
    benchmark::DoNotOptimize(kobrant::member_offset(ctx, k));
  }
}
BENCHMARK(BM_MemberOffset);

void BM_FormationPointsRingOfThree(benchmark::State& state) {
  const kobrant::Arena& a = kobrant::shipped_arena();
  kobrant::FormationShape s;
  s.count = 3;
  s.summon_radius = 12600;
  // One ground flag for each of the shape's three members.
  const bool ground[] = {false, false, false};
  for (auto _ : state)
    benchmark::DoNotOptimize(kobrant::formation_points(a, kobrant::FormationLaws{}, s, ground, 0, {99000, 45000}));
}
BENCHMARK(BM_FormationPointsRingOfThree);

}  // namespace
