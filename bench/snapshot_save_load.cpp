// Save and load of an idle battle and of a 40-unit battle (targets at 40 units: save under 1 ms,
// load under 1.5 ms). Both build the card-data and arena fingerprints afresh; those are timed
// apart here (and the card data's whole text in fingerprint.cpp) to show their share.
#include <benchmark/benchmark.h>

#include "arena/shipped_arena.hpp"
#include "card/card_db.hpp"
#include "fixed/fnv.hpp"
#include "snapshot/fingerprint_text.hpp"
#include "snapshot_battles.hpp"

namespace {

using namespace kobrant;

void save(benchmark::State& state, int troops) {
  const auto st = snapshot_bench::battle(troops, 30);
  for (auto _ : state) benchmark::DoNotOptimize(st->save());
  state.counters["entities"] = static_cast<double>(st->ents.slot_count());
  state.counters["bytes"] = static_cast<double>(st->save().size());
}

void load(benchmark::State& state, int troops) {
  const auto st = snapshot_bench::battle(troops, 30);
  const std::string text = st->save();
  for (auto _ : state) {
    // As a Battle loads: with the core view of the card table it already holds.
    auto loaded = BattleState::load(text, st->cards->db, shipped_arena().clone(), st->cards);
    if (!loaded) state.SkipWithError(loaded.error().c_str());
    benchmark::DoNotOptimize(loaded);
  }
  state.counters["entities"] = static_cast<double>(st->ents.slot_count());
}

void BM_SaveIdle(benchmark::State& state) { save(state, 0); }
void BM_Save40Units(benchmark::State& state) { save(state, 17); }
void BM_LoadIdle(benchmark::State& state) { load(state, 0); }
void BM_Load40Units(benchmark::State& state) { load(state, 17); }
BENCHMARK(BM_SaveIdle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Save40Units)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadIdle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Load40Units)->Unit(benchmark::kMicrosecond);

void BM_SnapshotCardsFingerprint(benchmark::State& state) {
  const auto st = snapshot_bench::battle(0, 0);
  // The database keeps its fingerprint once built: each round here builds it whole, as the
  // first save or load against a database does.
  for (auto _ : state) benchmark::DoNotOptimize(fnv1a64(card_data_text(*st->cards->db)));
}
BENCHMARK(BM_SnapshotCardsFingerprint)->Unit(benchmark::kMicrosecond);

void BM_SnapshotArenaFingerprint(benchmark::State& state) {
  const Arena& arena = shipped_arena();
  for (auto _ : state) benchmark::DoNotOptimize(arena_fingerprint(arena));
}
BENCHMARK(BM_SnapshotArenaFingerprint)->Unit(benchmark::kMicrosecond);

}  // namespace
