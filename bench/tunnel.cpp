// One tunnel plan: a Miner made at Blue's king block plans its way under ground (the search over
// the terrain, the route laid as cell centres, one tick's walk) to the far corner of Red's side
// (0), where the search spreads over most of the grid, or to the front of Red's left tower (1),
// and the allocations of a warm plan; and whole ticks with 4 Miners a side on their way.
#include <benchmark/benchmark.h>

#include "allocation_count.hpp"

#include <atomic>
#include <memory>

#include "card/card_db.hpp"
#include "state/reset.hpp"

namespace {

using namespace kobrant;

// The shipped table's summary, loaded once.
const std::shared_ptr<const CoreCards>& cards() {
  static const std::shared_ptr<const CoreCards> summary = [] {
    auto db = CardDb::load();
    if (!db) internal_failure("embedded card table: " + db.error());
    return core_cards_of(std::make_shared<const CardDb>(std::move(*db)));
  }();
  return summary;
}

std::int64_t miner_row() { return static_cast<std::int64_t>(*cards()->row_of("Miner")); }

// A battle of the shipped table whose decks hold only Miners.
std::unique_ptr<BattleState> battle() {
  ResetObject o;
  o.cards = cards();
  for (std::uint16_t r = 0; r < o.cards->cards.size(); ++r) o.catalogue.push_back(r);
  ResetArgs a;
  a.seed = 3;
  a.decks = {{miner_row()}, {miner_row()}};
  auto made = try_new(o, a);
  if (!made) internal_failure("bench reset: " + made.error());
  return std::move(*made);
}

void BM_TunnelPlan(benchmark::State& state) {
  const auto miner = miner_row();
  auto made = battle();
  BattleState& st = *made;
  const Vec2 home = st.arena.king_centre(0);
  const auto id = st.spawn_now(Team::Blue, static_cast<std::uint16_t>(miner), 11, home.x, home.y, EntityKind::Troop, true);
  if (!id) internal_failure("bench spawn: " + id.error());
  const std::uint32_t s = id->index;
  const Vec2 far = state.range(0) == 0 ? Vec2{st.arena.width - 20000, st.arena.height - 40000}
                                        : Vec2{63000, st.arena.height - 130000};
  st.ents.tunnel_dest[s] = far;
  st.tunnel_step(s);  // the grid is built once per battle, not per plan
  std::int64_t allocations = 0, plans = 0;
  std::size_t nodes = 0;
  for (auto _ : state) {
    st.ents.pos[s] = home;
    st.ents.route_goal[s] = std::nullopt;
    const std::int64_t before = g_allocations.load(std::memory_order_relaxed);
    benchmark::DoNotOptimize(st.tunnel_step(s));
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
    ++plans;
    nodes = st.ents.route[s].size();
  }
  state.counters["route_nodes"] = static_cast<double>(nodes);
  state.counters["allocs_per_plan"] = benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(plans));
}
BENCHMARK(BM_TunnelPlan)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// Whole ticks while 4 Miners of each side travel under ground to the other side (each battle
// runs 30 ticks from its plays, then a fresh one is set up outside the timing).
void BM_TunnellersTicks(benchmark::State& state) {
  std::unique_ptr<BattleState> st;
  std::uint32_t until = 0;
  const auto fresh = [&] {
    st = battle();
    for (int k = 0; k < 4; ++k) {
      for (const Team team : {Team::Blue, Team::Red}) {
        PendingSpawn e;
        e.team = team;
        e.card = static_cast<std::uint16_t>(miner_row());
        e.level = 11;
        const std::int32_t x = 40000 + 80000 * k, y = 420000;
        e.pos = team == Team::Blue ? Vec2{x, y} : Vec2{st->arena.width - x, st->arena.height - y};
        st->spawn_queue.push_back(e);
      }
    }
    until = st->tick + 30;
  };
  fresh();
  for (auto _ : state) {
    if (st->tick >= until) {
      state.PauseTiming();
      fresh();
      state.ResumeTiming();
    }
    st->tick_once();
  }
  state.counters["ticks_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TunnellersTicks)->Unit(benchmark::kMicrosecond);

}  // namespace
