// The state hash of an idle battle and of a 40-unit battle (targets: 2 us and 20 us): one pass
// over the state, byte by byte through FNV-1a 64.
#include <benchmark/benchmark.h>

#include "snapshot/state_hash.hpp"
#include "snapshot_battles.hpp"

namespace {

using namespace kobrant;

void BM_StateHashIdle(benchmark::State& state) {
  const auto st = snapshot_bench::battle(0, 30);
  for (auto _ : state) benchmark::DoNotOptimize(st->state_hash(false));
  state.counters["entities"] = static_cast<double>(st->ents.slot_count());
}
BENCHMARK(BM_StateHashIdle)->Unit(benchmark::kMicrosecond);

void BM_StateHash40Units(benchmark::State& state) {
  const auto st = snapshot_bench::battle(17, 30);
  for (auto _ : state) benchmark::DoNotOptimize(st->state_hash(false));
  state.counters["entities"] = static_cast<double>(st->ents.slot_count());
  state.counters["bytes"] = static_cast<double>(state_hash_stream(*st, false).size());
}
BENCHMARK(BM_StateHash40Units)->Unit(benchmark::kMicrosecond);

}  // namespace
