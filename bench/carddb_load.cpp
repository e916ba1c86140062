// Time of a full load of the compiled-in card table (it runs at every Battle construction; target:
// under 20 ms), the copy a reset takes under the calibration's card values, and a level lookup.
#include <benchmark/benchmark.h>

#include <memory>

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "calib/calib.hpp"

namespace {

void BM_LoadEmbeddedCardTable(benchmark::State& state) {
  for (auto _ : state) {
    auto db = kobrant::CardDb::load();
    if (!db) state.SkipWithError(db.error().c_str());
    benchmark::DoNotOptimize(db);
  }
  state.counters["text_bytes"] = static_cast<double>(kobrant::embedded::cards_json.size());
}
BENCHMARK(BM_LoadEmbeddedCardTable)->Unit(benchmark::kMillisecond);

void BM_CopyWithValues(benchmark::State& state) {
  auto db = kobrant::CardDb::load();
  if (!db) {
    state.SkipWithError(db.error().c_str());
    return;
  }
  auto shared = std::make_shared<const kobrant::CardDb>(std::move(*db));
  kobrant::Calib calib;
  calib.card_values = kobrant::CardValues::Client16402;
  calib.card_values_table = shared->version;
  for (auto _ : state) {
    auto copy = kobrant::CardDb::with_values(calib, shared);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyWithValues)->Unit(benchmark::kMicrosecond);

void BM_LevelMultiplier(benchmark::State& state) {
  auto db = kobrant::CardDb::load();
  if (!db) {
    state.SkipWithError(db.error().c_str());
    return;
  }
  const auto knight = db->find("Knight").value_or(0);
  std::int32_t level = 1;
  for (auto _ : state) {
    auto m = kobrant::level_multiplier(*db, knight, level);
    benchmark::DoNotOptimize(m);
    level = level == 16 ? 1 : level + 1;
  }
}
BENCHMARK(BM_LevelMultiplier);

}  // namespace
