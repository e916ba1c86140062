// The trace-fitted 2026 walk: one plan of its goal-set search across the river with a building
// in the way, and 2 x 8 troops fighting at a bridge, whole ticks, beside the same fight under
// the shipped 16.402 pass.
#include <benchmark/benchmark.h>

#include <memory>

#include "card/card_db.hpp"
#include "calib/calib_shipped.hpp"
#include "path/path2026.hpp"
#include "state/reset.hpp"
#include "sturdy_table.hpp"

namespace {

using namespace kobrant;

std::shared_ptr<const CardDb> sturdy_db() {
  static const auto db = sturdy_table({"Knight", "Valkyrie"});
  return db;
}

std::unique_ptr<BattleState> battle(const std::vector<SetupSpawnArg>& spawns, bool traced) {
  Calib c = shipped_calib_clone();
  if (traced) c.path_search = PathSearch::TraceFittedAstar;
  ResetObject o;
  o.cards = core_cards_of(sturdy_db());
  for (std::uint16_t r = 0; r < o.cards->cards.size(); ++r) o.catalogue.push_back(r);
  o.own_calib = &c;
  ResetArgs a;
  a.seed = 3;
  const auto knight = static_cast<std::int64_t>(*sturdy_db()->find("Knight"));
  a.decks = {{knight}, {knight}};
  a.spawns = spawns;
  auto st = try_new(o, a);
  if (!st) internal_failure("bench reset: " + st.error());
  return std::move(*st);
}

// From Blue's back left to Red's left princess tower, a building standing on the left bridge's
// far bank so that the search goes round it or through it.
void BM_Plan2026(benchmark::State& state) {
  auto st = battle({}, true);
  st->build_obstacles();
  std::vector<Obstacle> obstacles = st->path_rt.obstacles;
  Obstacle in_the_way;
  in_the_way.footprint = Footprint::circle(Vec2{63000, 315000}, 10800);
  in_the_way.slot = 999;
  in_the_way.radius = 10800;
  obstacles.push_back(in_the_way);
  NavRequest req;
  req.pos = Vec2{100000, 150000};
  req.target_pos = Vec2{63000, 459000};
  req.reach = 9000;
  path2026::SearchArrays w;
  std::vector<Vec2> route;
  for (auto _ : state) {
    const bool found = path2026::plan_cells(PlanContext{st->arena, obstacles}, st->calib, req, w, route);
    benchmark::DoNotOptimize(found);
  }
  state.counters["route_cells"] = static_cast<double>(route.size());
}
BENCHMARK(BM_Plan2026)->Unit(benchmark::kMicrosecond);

// 8 troops a side meeting at the left bridge, made again once decided: whole ticks per second
// under the shipped pass (0) and the 2026 walk (1).
void BM_FightAtABridge(benchmark::State& state) {
  const bool traced = state.range(0) == 1;
  const auto knight = static_cast<std::int64_t>(*sturdy_db()->find("Knight"));
  const auto valk = static_cast<std::int64_t>(*sturdy_db()->find("Valkyrie"));
  std::vector<SetupSpawnArg> spawns;
  for (int i = 0; i < 8; ++i) {
    const std::int64_t card = i % 2 == 0 ? knight : valk;
    spawns.push_back(SetupSpawnArg{0, card, 50000 + 8000 * (i % 4), 230000 + 9000 * (i / 4), -1});
    spawns.push_back(SetupSpawnArg{1, card, 50000 + 8000 * (i % 4), 346000 - 9000 * (i / 4), -1});
  }
  auto st = battle(spawns, traced);
  for (int t = 0; t < 60; ++t) st->tick_once();
  std::int64_t ticks = 0;
  for (auto _ : state) {
    if (decided(st->outcome)) {
      state.PauseTiming();
      st = battle(spawns, traced);
      state.ResumeTiming();
    }
    st->tick_once();
    ++ticks;
  }
  state.counters["ticks_per_s"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FightAtABridge)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
