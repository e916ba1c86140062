// Ticks per second of an idle battle (the six crown towers only) stepped from reset to its end
// under the shipped calibration: regular time, overtime and the hp-drain tie-break to the exact
// draw. Every later phase adds its cost to this floor.
#include <benchmark/benchmark.h>

#include <memory>

#include "state/reset.hpp"

namespace {

using namespace kobrant;

ResetObject idle_object() {
  auto c = std::make_shared<CoreCards>();
  const auto ladder = core_common_ladder();
  auto card = [&](const char* name, CoreCardKind kind, std::int32_t hp) {
    CoreCard k;
    k.name = name;
    k.kind = kind;
    k.ladder = ladder;
    k.hitpoints = hp;
    k.collision_radius = 9000;
    return k;
  };
  CoreCard king = card("KingTower", CoreCardKind::Building, 2400);
  king.no_deploy_size = Vec2{18 * 18000, 16 * 18000};
  c->push(king);
  CoreCard princess = card("PrincessTower", CoreCardKind::Building, 1400);
  princess.no_deploy_size = Vec2{11 * 18000, 21 * 18000};
  c->push(princess);
  for (const char* n : {"Knight", "Archer", "Goblins", "Giant", "Musketeer", "Valkyrie", "HogRider", "Wizard"})
    c->push(card(n, CoreCardKind::Troop, 600));
  ResetObject o;
  o.cards = std::move(c);
  for (std::uint16_t r = 0; r < o.cards->cards.size(); ++r) o.catalogue.push_back(r);
  o.card_level = 11;
  o.tower_level = 11;
  return o;
}

ResetArgs idle_args() {
  ResetArgs a;
  a.seed = 42;
  a.shuffle = 1;
  a.decks = {{2, 3, 4, 5, 6, 7, 8, 9}, {2, 3, 4, 5, 6, 7, 8, 9}};
  return a;
}

void BM_IdleBattleToEnd(benchmark::State& state) {
  const ResetObject obj = idle_object();
  const ResetArgs args = idle_args();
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
  const ResetArgs args = idle_args();
  for (auto _ : state) benchmark::DoNotOptimize(try_new(obj, args));
}
BENCHMARK(BM_Reset)->Unit(benchmark::kMicrosecond);

}  // namespace
