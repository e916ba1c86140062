// The 16.402 move pass: 100 troops crowding one bridge (time a pass, allocations of a warm pass),
// The 16.402 move pass: 100 troops crowding one bridge (time a pass, allocations of a warm pass),
// alone and beside a champion dashing its chain; one search the length of the arena, one plan of
// the 2026 search, and 2 x 8 troops fighting at a bridge, whole ticks under each path arm; troops
// that move on their own terms against the towers, whole ticks.
#include <benchmark/benchmark.h>

#include "allocation_count.hpp"

#include <atomic>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <new>

#include "calib/calib_shipped.hpp"
#include "card/card_db.hpp"
#include "path/grid16402.hpp"
#include "path/path2026.hpp"
#include "state/reset.hpp"
#include "sturdy_table.hpp"


namespace {

using namespace kobrant;

std::shared_ptr<const CardDb> sturdy_db() {
  static const auto db = sturdy_table({"Knight", "Valkyrie"});
  return db;
}

// The same table with a dash chain on the Valkyrie.
std::shared_ptr<const CardDb> chain_db() {
  static const auto db = [] {
    CardDb d = *sturdy_db();
    effect::DashChain chain;
    chain.radius = 90000;
    chain.second_range = 72000;
    chain.count = 3;
    chain.speed = 600;
    chain.damage = 200;
    AbilityDef a;
    a.effect = chain;
    d.card_mut(*d.find("Valkyrie")).ability = a;
    return std::make_shared<const CardDb>(std::move(d));
  }();
  return db;
}

// A path arm: the model, and under the shipped model whether the 2026 search runs.
struct PathArm {
  PathModel model = PathModel::Oracle2026;
  bool traced = false;
};

std::unique_ptr<BattleState> battle(const std::vector<SetupSpawnArg>& spawns,
                                    const std::shared_ptr<const CardDb>& db = sturdy_db(), PathArm arm = {}) {
  ResetObject o;
  Calib c = shipped_calib_clone();
  c.path_model = arm.model;
  if (arm.traced) c.path_search = PathSearch::TraceFittedAstar;
  o.own_calib = &c;
  o.cards = core_cards_of(db);
  for (std::uint16_t r = 0; r < o.cards->cards.size(); ++r) o.catalogue.push_back(r);
  ResetArgs a;
  a.seed = 3;
  const auto knight = static_cast<std::int64_t>(*sturdy_db()->find("Knight"));
  a.decks = {{knight}, {knight}};
  a.spawns = spawns;
  auto st = try_new(o, a);
  if (!st) internal_failure("bench reset: " + st.error());
  return std::move(*st);
}

// 100 Blue Knights packed before the left bridge, all heading over it, 40 ticks on: routes
// planned, the crowd pressing on.
std::unique_ptr<BattleState> crowd_at_a_bridge(const std::shared_ptr<const CardDb>& db) {
  const auto knight = static_cast<std::int64_t>(*db->find("Knight"));
  std::vector<SetupSpawnArg> spawns;
  for (int i = 0; i < 100; ++i) spawns.push_back(SetupSpawnArg{0, knight, 30000 + 6000 * (i % 10), 150000 + 6000 * (i / 10), -1});
  auto st = battle(spawns, db);
  for (int t = 0; t < 40; ++t) st->tick_once();
  return st;
}

// Times the whole-board pass, from the same board each time, and counts what it allocates.
void time_passes(benchmark::State& state, BattleState& st) {
  std::int64_t allocations = 0, passes = 0;
  for (auto _ : state) {
    const std::int64_t before = g_allocations.load(std::memory_order_relaxed);
    st.phase_path16402_for(std::nullopt, {}, {}, {});
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
    ++passes;
  }
  state.counters["allocs_per_pass"] = benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(passes));
}

void BM_PassAtABridge(benchmark::State& state) {
  auto st = crowd_at_a_bridge(sturdy_db());
  time_passes(state, *st);
}
BENCHMARK(BM_PassAtABridge)->Unit(benchmark::kMicrosecond);

// The same crowd with a Valkyrie champion dashing its chain at a Red Knight beyond the river:
// each pass takes the chain's sub-steps from the same point, and none reaches its target.
void BM_PassAtABridgeWithAChain(benchmark::State& state) {
  auto st = crowd_at_a_bridge(chain_db());
  const auto knight = *chain_db()->find("Knight");
  const auto valkyrie = *chain_db()->find("Valkyrie");
  auto cards = std::make_shared<CoreCards>(*st->cards);
  cards->cards[valkyrie].unbuilt.clear();
  st->cards = cards;
  const auto put = [&](Team team, std::uint16_t row, std::int32_t x, std::int32_t y) {
    auto made = st->spawn_now(team, row, 11, x, y, EntityKind::Troop, true);
    if (!made) internal_failure("bench unit refused: " + made.error());
    st->ents.deploy_ms[made->index] = 0;
    st->on_deployed(made->index);
    return *made;
  };
  const EntityId hero = put(Team::Blue, valkyrie, 120006, 130014);
  const EntityId foe = put(Team::Red, knight, 120006, 400014);
  st->ents.target[hero.index] = foe;
  st->chains.push_back(ChainRun{hero, ChainPhase::Dash, st->tick, foe, {}, 3, std::nullopt});
  st->rebuild_grid();
  time_passes(state, *st);
  if (st->scratch.path_steps[hero.index] == Vec2{}) internal_failure("the champion took no dash");
}
BENCHMARK(BM_PassAtABridgeWithAChain)->Unit(benchmark::kMicrosecond);

// Up the left lane from the first row to the last, and corner to corner off the lanes, where the
// heuristic (5 a step against 8 for a plain cell) lets the search spread over most of the grid.
void BM_FullLengthSearch(benchmark::State& state) {
  auto st = battle({});
  st->build_obstacles();
  path16402::Grid16402& g = path16402::grid_for_pass(*st);
  const path16402::WalkerCost cost{&g.terrain, &g.occ, false};
  const bool lane = state.range(0) == 0;
  std::size_t len = 0;
  for (auto _ : state) {
    const auto route = lane ? path16402::search(g.search, 6, 0, 6, 63, cost) : path16402::search(g.search, 0, 0, 35, 63, cost);
    len = route.size();
    benchmark::DoNotOptimize(len);
  }
  state.counters["route_cells"] = static_cast<double>(len);
}
BENCHMARK(BM_FullLengthSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One plan of the trace-fitted 2026 search, from Blue's back left to Red's left princess tower,
// a building standing on the left bridge's far bank so that the search goes round it or through.
void BM_Plan2026(benchmark::State& state) {
  auto st = battle({}, sturdy_db(), PathArm{PathModel::Oracle2026, true});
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

// Whole ticks of the battle laid with `spawns`, after `warm` ticks unmeasured; the battle is made
// again once decided or at tick `remake_at`.
// `then` sets up what setup spawns cannot (plays on their way) in every new battle.
void tick_rate(benchmark::State& state, const std::vector<SetupSpawnArg>& spawns, int warm, std::uint32_t remake_at,
               const std::function<void(BattleState&)>& then = {}, PathArm arm = {}) {
  const auto made = [&] {
    auto st = battle(spawns, sturdy_db(), arm);
    if (then) then(*st);
    return st;
  };
  auto st = made();
  for (int t = 0; t < warm; ++t) st->tick_once();
  std::int64_t ticks = 0;
  for (auto _ : state) {
    if (st->tick >= remake_at || decided(st->outcome)) {
      state.PauseTiming();
      st = made();
      state.ResumeTiming();
    }
    st->tick_once();
    ++ticks;
  }
  state.counters["ticks_per_s"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
}

// 8 troops a side meeting at the left bridge: whole ticks per second, under the path arm of the
// argument: a model's code (3, the shipped one, first), or 4 for the trace-fitted 2026 walk.
void BM_FightAtABridge(benchmark::State& state) {
  const auto knight = static_cast<std::int64_t>(*sturdy_db()->find("Knight"));
  const auto valk = static_cast<std::int64_t>(*sturdy_db()->find("Valkyrie"));
  std::vector<SetupSpawnArg> spawns;
  for (int i = 0; i < 8; ++i) {
    const std::int64_t card = i % 2 == 0 ? knight : valk;
    spawns.push_back(SetupSpawnArg{0, card, 50000 + 8000 * (i % 4), 230000 + 9000 * (i / 4), -1});
    spawns.push_back(SetupSpawnArg{1, card, 50000 + 8000 * (i % 4), 346000 - 9000 * (i / 4), -1});
  }
  const auto k = state.range(0);
  tick_rate(state, spawns, 60, std::numeric_limits<std::uint32_t>::max(), {},
            k == 4 ? PathArm{PathModel::Oracle2026, true} : PathArm{static_cast<PathModel>(k), false});
}
BENCHMARK(BM_FightAtABridge)->Arg(3)->Arg(4)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Troops that move on their own terms, against the towers: four chargers, four riders (on two
// RamRiders and a GoblinGiant) and four Miners travelling under ground, made again every 300
// ticks so that the time spent building up, charging, carrying and tunnelling is measured, not
// an empty board.
void BM_ChargersRidersTunnellers(benchmark::State& state) {
  const auto row = [](const char* name) { return static_cast<std::int64_t>(*sturdy_db()->find(name)); };
  std::vector<SetupSpawnArg> spawns;
  const char* movers[] = {"Prince", "DarkPrince", "Prince", "DarkPrince", "RamRider", "RamRider", "GoblinGiant"};
  for (int i = 0; i < 7; ++i) spawns.push_back(SetupSpawnArg{0, row(movers[i]), i % 2 == 0 ? 63000 : 261000, 130000 + 12000 * (i / 2), -1});
  const auto miner = static_cast<std::uint16_t>(row("Miner"));
  tick_rate(state, spawns, 0, 300, [miner](BattleState& st) {
    for (int k = 0; k < 4; ++k) {
      PendingSpawn e;
      e.team = Team::Blue;
      e.card = miner;
      e.level = 11;
      e.pos = Vec2{40000 + 80000 * k, 420000};
      st.spawn_queue.push_back(e);
    }
  });
}
BENCHMARK(BM_ChargersRidersTunnellers)->Unit(benchmark::kMicrosecond);

}  // namespace
