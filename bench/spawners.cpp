// The spawner passes on a board of 8 spawners among 60 troops, once a tick with no wave due; and
// a Reap whose wave of 10 deaths releases 20 units, created with and without their first update.
#include <benchmark/benchmark.h>

#include <memory>

#include "path/grid16402.hpp"
#include "snapshot_battles.hpp"

namespace {

using namespace kobrant;

std::unique_ptr<BattleState> battle() {
  const ResetObject& o = snapshot_bench::object();
  ResetArgs a;
  a.seed = 42;
  const auto knight = *o.cards->row_of("Knight");
  a.decks = {std::vector<std::int64_t>(8, knight), std::vector<std::int64_t>(8, knight)};
  return std::move(*try_new(o, a));
}

EntityId put(BattleState& st, Team team, const char* name, Vec2 at) {
  const auto row = *st.cards->row_of(name);
  const EntityKind kind = st.card_of(row).kind == CoreCardKind::Building ? EntityKind::Building : EntityKind::Troop;
  const auto id = st.spawn_now(team, row, 11, at.x, at.y, kind, true);
  if (!id) internal_failure("benchmark unit refused: " + id.error());
  st.ents.deploy_ms[id->index] = 0;
  st.on_deployed(id->index);
  return *id;
}

void BM_SpawnerPasses(benchmark::State& state) {
  auto st = battle();
  const char* spawners[] = {"GoblinHut", "Tombstone", "BarbarianHut", "Witch"};
  for (int i = 0; i < 8; ++i) {
    const Team team = i % 2 == 0 ? Team::Blue : Team::Red;
    const EntityId s = put(*st, team, spawners[i / 2], {36000 + (i % 4) * 72000, team == Team::Blue ? 60000 : 516000});
    st->ents.spawn_ms[s.index] = 1 << 30;  // counting down, no wave due
  }
  for (int i = 0; i < 60; ++i)
    put(*st, i % 2 == 0 ? Team::Blue : Team::Red, "Knight", {18000 + (i % 10) * 30000, 150000 + (i / 10) * 50000});
  st->rebuild_grid();
  for (auto _ : state) st->spawner_passes(SpawnerEmissionTiming::MovePhaseImmediate);
  state.counters["spawners"] = 8;
  state.counters["units"] = 68;
}
BENCHMARK(BM_SpawnerPasses)->Unit(benchmark::kNanosecond);

// Argument 1: the released units take their first update (each plans its first route and takes
// its first step apart from the others); 0: they are only created.
void BM_ReapTenDeathsReleaseTwenty(benchmark::State& state) {
  auto base = battle();
  if (state.range(0) == 0) base->calib.spawned_first_step = SpawnedFirstStep::None;
  std::vector<EntityId> golems;
  for (int i = 0; i < 10; ++i) {
    const Team team = i % 2 == 0 ? Team::Blue : Team::Red;
    golems.push_back(put(*base, team, "Golem", {36000 + (i % 5) * 60000, team == Team::Blue ? 180000 : 396000}));
  }
  for (int i = 0; i < 20; ++i)
    put(*base, i % 2 == 0 ? Team::Blue : Team::Red, "Knight", {18000 + (i % 10) * 30000, 230000 + (i / 10) * 100000});
  for (const EntityId g : golems) {
    base->ents.hp[g.index] = 0;
    base->death_queue.push_back(g);
  }
  base->rebuild_grid();
  // A battle under way has built its path grid at its first Path phase.
  path16402::grid_for_pass(*base);
  std::unique_ptr<BattleState> st;
  for (auto _ : state) {
    state.PauseTiming();
    st = std::make_unique<BattleState>(*base);
    state.ResumeTiming();
    st->phase_reap();
  }
  state.counters["released"] = 20;
}
BENCHMARK(BM_ReapTenDeathsReleaseTwenty)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
