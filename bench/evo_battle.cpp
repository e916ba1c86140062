// Four evolved units fighting eight ordinary ones, whole ticks per second: the evolved runs
// (kill buffs, attack areas, rage ghosts, a drilling army, soul drains) stay busy because the
// fight is set again every few seconds of battle time, outside the measurement.
#include <benchmark/benchmark.h>

#include "allocation_count.hpp"

#include <algorithm>
#include <memory>

#include "card/card_db.hpp"
#include "state/reset.hpp"
#include "../tests/cpp/four_evolved.hpp"

namespace {

using namespace kobrant;

constexpr int kRound = 200;  // ticks before the fight is set again
constexpr int kWarm = 40;    // ticks of a round before its allocations count

std::shared_ptr<const CardDb> plain_table() {
  auto d = CardDb::load();
  if (!d) internal_failure("embedded card table: " + d.error());
  return std::make_shared<const CardDb>(std::move(*d));
}

std::shared_ptr<const CardDb> evolved_db() {
  static const auto db = [] {
    auto d = CardDb::load();
    if (!d) internal_failure("embedded card table: " + d.error());
    four_evolved(*d);
    return std::make_shared<const CardDb>(std::move(*d));
  }();
  return db;
}

// The same fight with the plain table when `evolved` is false, to show what the evolutions add.
std::unique_ptr<BattleState> fight(bool evolved) {
  static const auto plain = plain_table();
  const auto db = evolved ? evolved_db() : plain;
  ResetObject o;
  o.cards = core_cards_of(db);
  for (std::uint16_t r = 0; r < o.cards->cards.size(); ++r) o.catalogue.push_back(r);
  const auto knight = static_cast<std::int64_t>(*db->find("Knight"));
  ResetArgs a;
  a.seed = 11;
  a.decks = {{knight}, {knight}};
  for (std::int32_t k = 0; k < 4; ++k) {
    const std::int32_t x = 40000 + 60000 * k;
    a.spawns.push_back(SetupSpawnArg{0, static_cast<std::int64_t>(*db->find(kFourEvolved[k])), x, 220000, -1});
    a.spawns.push_back(SetupSpawnArg{1, knight, x, 250000, -1});
    a.spawns.push_back(SetupSpawnArg{1, knight, x + 10000, 260000, -1});
  }
  auto st = try_new(o, a);
  if (!st) internal_failure("bench reset: " + st.error());
  return std::move(*st);
}

void BM_FourEvolvedFighting(benchmark::State& state) {
  const bool evolved = state.range(0) != 0;
  auto st = fight(evolved);
  std::int64_t ticks = 0, allocations = 0, steady = 0, runs = 0;
  int in_round = 0;
  for (auto _ : state) {
    if (in_round == kRound || decided(st->outcome)) {
      state.PauseTiming();
      st = fight(evolved);
      in_round = 0;
      state.ResumeTiming();
    }
    const std::int64_t before = g_allocations.load(std::memory_order_relaxed);
    st->tick_once();
    // A new round's lists grow to their size in its first ticks; count the steady state only.
    if (in_round >= kWarm) {
      allocations += g_allocations.load(std::memory_order_relaxed) - before;
      ++steady;
    }
    runs += static_cast<std::int64_t>(st->evo.souls.size() + st->evo.rage_ghosts.size() + st->evo.drills.size() +
                                      st->evo.attack_areas.size());
    ++ticks;
    ++in_round;
  }
  state.counters["ticks_per_s"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
  state.counters["allocs_per_tick"] = static_cast<double>(allocations) / static_cast<double>(std::max<std::int64_t>(steady, 1));
  state.counters["runs_per_tick"] = static_cast<double>(runs) / static_cast<double>(ticks);
}
BENCHMARK(BM_FourEvolvedFighting)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
