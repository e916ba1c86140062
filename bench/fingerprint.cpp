// The card-data fingerprint of the compiled-in card table: the whole debug text built and
// hashed, as every save, load and migration does (target: under 1 ms). The text alone and the
// hash alone are timed beside it to show which half costs what.
#include <benchmark/benchmark.h>

#include <string>

#include "card/card_db.hpp"
#include "fixed/fnv.hpp"
#include "snapshot/fingerprint_text.hpp"

namespace {

const kobrant::CardDb& shipped() {
  static const kobrant::CardDb db = [] {
    auto loaded = kobrant::CardDb::load();
    if (!loaded) throw std::runtime_error(loaded.error());
    return std::move(*loaded);
  }();
  return db;
}

void BM_CardsFingerprint(benchmark::State& state) {
  const kobrant::CardDb& db = shipped();
  // A copy keeps no fingerprint: each round builds it whole.
  for (auto _ : state) benchmark::DoNotOptimize(kobrant::fnv1a64(kobrant::card_data_text(db)));
  state.counters["cards"] = static_cast<double>(db.cards.size());
  state.counters["text_bytes"] = static_cast<double>(kobrant::card_data_text(db).size());
}
BENCHMARK(BM_CardsFingerprint)->Unit(benchmark::kMicrosecond);

void BM_CardDataText(benchmark::State& state) {
  const kobrant::CardDb& db = shipped();
  for (auto _ : state) benchmark::DoNotOptimize(kobrant::card_data_text(db));
}
BENCHMARK(BM_CardDataText)->Unit(benchmark::kMicrosecond);

void BM_HashCardDataText(benchmark::State& state) {
  const std::string text = kobrant::card_data_text(shipped());
  for (auto _ : state) benchmark::DoNotOptimize(kobrant::fnv1a64(text));
}
BENCHMARK(BM_HashCardDataText)->Unit(benchmark::kMicrosecond);

}  // namespace
