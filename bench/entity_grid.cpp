// Per-tick costs of the entity table and the bucket grid on a busy board: a rebuild, one
// sight-sized query per unit, and the churn of units dying and being created.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "entity/bucket_grid.hpp"
#include "entity/entities.hpp"
#include "fixed/rng.hpp"

namespace kobrant {
namespace {

constexpr std::int32_t kWidth = 324000;
constexpr std::int32_t kHeight = 576000;

Entities board(std::uint32_t units) {
  Entities e;
  Rng rng = Rng::from_seed(1);
  for (std::uint32_t i = 0; i < units; ++i) {
    NewEntity n;
    n.team = (i & 1) ? Team::Red : Team::Blue;
    n.pos = Vec2{static_cast<std::int32_t>(rng.below(kWidth)), static_cast<std::int32_t>(rng.below(kHeight))};
    n.radius = 500 + static_cast<std::int32_t>(rng.below(1000));
    n.hp = 100;
    e.insert(n);
  }
  return e;
}

void BM_GridRebuild(benchmark::State& state) {
  const Entities e = board(static_cast<std::uint32_t>(state.range(0)));
  BucketGrid g(kWidth, kHeight, 18000);
  for (auto _ : state) {
    g.rebuild(e);
    benchmark::DoNotOptimize(g.slots().data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GridRebuild)->Arg(50)->Arg(200)->Arg(1000);

// Every unit scans 5.5 tiles plus the largest radius, as a sight scan does.
void BM_GridQueryPerUnit(benchmark::State& state) {
  const Entities e = board(static_cast<std::uint32_t>(state.range(0)));
  BucketGrid g(kWidth, kHeight, 18000);
  g.rebuild(e);
  std::vector<std::uint32_t> out;
  out.reserve(e.slot_count());
  const std::int32_t r = 99000 + g.max_radius();
  for (auto _ : state) {
    std::size_t found = 0;
    for (std::uint32_t s = 0; s < e.slot_count(); ++s) {
      g.query(e.pos, e.pos[s], r, out);
      found += out.size();
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GridQueryPerUnit)->Arg(50)->Arg(200)->Arg(1000);

void BM_RemoveInsertChurn(benchmark::State& state) {
  Entities e = board(200);
  NewEntity n;
  n.hp = 100;
  std::uint32_t slot = 0;
  for (auto _ : state) {
    e.remove(e.id_of(slot));
    benchmark::DoNotOptimize(e.insert(n));
    slot = (slot + 7) % 200;
  }
}
BENCHMARK(BM_RemoveInsertChurn);

}  // namespace
}  // namespace kobrant
