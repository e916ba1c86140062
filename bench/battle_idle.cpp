// Ticks per second of an idle battle (the six crown towers only) stepped from reset to its end
// under the shipped calibration: regular time, overtime and the hp-drain tie-break to the exact
// draw. Every later phase adds its cost to this floor.
#include <benchmark/benchmark.h>

#include <memory>

#include "card/card_db.hpp"
#include "state/reset.hpp"

namespace {

using namespace kobrant;

ResetObject idle_object() {
  auto db = CardDb::load();
  if (!db) internal_failure("embedded card table: " + db.error());
  ResetObject o;
  o.cards = core_cards_of(std::make_shared<const CardDb>(std::move(*db)));
  for (std::uint16_t r = 0; r < o.cards->cards.size(); ++r) o.catalogue.push_back(r);
  o.card_level = 11;
  o.tower_level = 11;
  return o;
}

ResetArgs idle_args(const CoreCards& cards) {
  ResetArgs a;
  a.seed = 42;
  a.shuffle = 1;
  for (int t = 0; t < 2; ++t) {
    a.decks.emplace_back();
    for (const char* n : {"Knight", "Archer", "Goblins", "Giant", "Pekka", "Minions", "Barbarians", "Skeletons"})
      a.decks.back().push_back(*cards.row_of(n));
  }
  return a;
}

void BM_IdleBattleToEnd(benchmark::State& state) {
  const ResetObject obj = idle_object();
  const ResetArgs args = idle_args(*obj.cards);
  std::int64_t ticks = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto st = std::move(*try_new(obj, args));
    state.ResumeTiming();
    while (!decided(st->outcome)) st->tick_once();
    ticks += st->tick;
    benchmark::DoNotOptimize(st->tick);
    state.PauseTiming();
    st.reset();
    state.ResumeTiming();
  }
  state.counters["ticks_per_second"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
  state.counters["ticks_per_battle"] = static_cast<double>(ticks) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_IdleBattleToEnd)->Unit(benchmark::kMillisecond);

void BM_Reset(benchmark::State& state) {
  const ResetObject obj = idle_object();
  const ResetArgs args = idle_args(*obj.cards);
  for (auto _ : state) benchmark::DoNotOptimize(try_new(obj, args));
}
BENCHMARK(BM_Reset)->Unit(benchmark::kMicrosecond);

}  // namespace
