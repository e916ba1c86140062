// Troops that move on their own terms, against the towers: whole ticks per second. For now four
// chargers, two down each lane, made again every 300 ticks so that the time spent building up,
// charging and striking is measured, not an empty board.
#include <benchmark/benchmark.h>

#include <memory>

#include "card/card_db.hpp"
#include "state/reset.hpp"

namespace {

using namespace kobrant;

std::shared_ptr<const CardDb> movers_db() {
  static const auto db = [] {
    auto d = CardDb::load();
    if (!d) internal_failure("embedded card table: " + d.error());
    return std::make_shared<const CardDb>(std::move(*d));
  }();
  return db;
}

std::unique_ptr<BattleState> battle(const std::vector<SetupSpawnArg>& spawns) {
  ResetObject o;
  o.cards = core_cards_of(movers_db());
  for (std::uint16_t r = 0; r < o.cards->cards.size(); ++r) o.catalogue.push_back(r);
  ResetArgs a;
  a.seed = 7;
  const auto knight = static_cast<std::int64_t>(*movers_db()->find("Knight"));
  a.decks = {{knight}, {knight}};
  a.spawns = spawns;
  auto st = try_new(o, a);
  if (!st) internal_failure("bench reset: " + st.error());
  return std::move(*st);
}

void BM_ChargersRidersTunnellers(benchmark::State& state) {
  std::vector<SetupSpawnArg> spawns;
  const char* chargers[] = {"Prince", "DarkPrince", "Prince", "DarkPrince"};
  for (int i = 0; i < 4; ++i) {
    const auto card = static_cast<std::int64_t>(*movers_db()->find(chargers[i]));
    spawns.push_back(SetupSpawnArg{0, card, i < 2 ? 63000 : 261000, 150000 + 20000 * (i % 2), -1});
  }
  auto st = battle(spawns);
  std::int64_t ticks = 0;
  for (auto _ : state) {
    if (st->tick >= 300 || decided(st->outcome)) {
      state.PauseTiming();
      st = battle(spawns);
      state.ResumeTiming();
    }
    st->tick_once();
    ++ticks;
  }
  state.counters["ticks_per_s"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChargersRidersTunnellers)->Unit(benchmark::kMicrosecond);

}  // namespace
