// Mounts with riders against the towers: whole ticks per second and heap allocations per tick
// once the riders are carried and shooting.
#include <benchmark/benchmark.h>

#include "allocation_count.hpp"

#include <memory>

#include "card/card_db.hpp"
#include "state/reset.hpp"
#include "sturdy_table.hpp"

namespace {

using namespace kobrant;

// Mounts that outlast the run, so that every tick carries its riders.
std::shared_ptr<const CardDb> sturdy_db() {
  static const auto db = sturdy_table({"GoblinGiant", "GoblinMachine"});
  return db;
}

std::unique_ptr<BattleState> battle() {
  const CardDb& db = *sturdy_db();
  const auto giant = static_cast<std::int64_t>(*db.find("GoblinGiant"));
  const auto machine = static_cast<std::int64_t>(*db.find("GoblinMachine"));
  ResetObject o;
  o.cards = core_cards_of(sturdy_db());
  for (std::uint16_t r = 0; r < o.cards->cards.size(); ++r) o.catalogue.push_back(r);
  ResetArgs a;
  a.seed = 5;
  a.decks = {{giant}, {giant}};
  // Four riders a side: a giant with two, two machines with one each.
  for (std::int64_t team = 0; team < 2; ++team) {
    const std::int32_t y = team == 0 ? 200000 : 376000;
    a.spawns.push_back(SetupSpawnArg{team, giant, 60000, y, -1});
    a.spawns.push_back(SetupSpawnArg{team, machine, 250000, y, -1});
    a.spawns.push_back(SetupSpawnArg{team, machine, 280000, y, -1});
  }
  auto st = try_new(o, a);
  if (!st) internal_failure("bench reset: " + st.error());
  return std::move(*st);
}

void BM_RidersAgainstTheTowers(benchmark::State& state) {
  auto st = battle();
  for (int t = 0; t < 40; ++t) st->tick_once();
  std::int64_t ticks = 0, allocations = 0;
  for (auto _ : state) {
    if (decided(st->outcome)) {
      state.PauseTiming();
      st = battle();
      for (int t = 0; t < 40; ++t) st->tick_once();
      state.ResumeTiming();
    }
    const std::int64_t before = g_allocations.load(std::memory_order_relaxed);
    st->tick_once();
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
    ++ticks;
  }
  state.counters["ticks_per_s"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
  state.counters["allocs_per_tick"] = benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(ticks));
}
BENCHMARK(BM_RidersAgainstTheTowers)->Unit(benchmark::kMicrosecond);

}  // namespace
