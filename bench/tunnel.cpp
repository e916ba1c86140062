// One tunnel plan: a Miner made at Blue's king block plans its way under ground (the search over
// the terrain, the route laid as cell centres, one tick's walk) to the far corner of Red's side
// (0), where the search spreads over most of the grid, or to the front of Red's left tower (1),
// and the allocations of a warm plan.
#include <benchmark/benchmark.h>

#include "allocation_count.hpp"

#include <atomic>
#include <memory>

#include "card/card_db.hpp"
#include "state/reset.hpp"

namespace {

using namespace kobrant;

void BM_TunnelPlan(benchmark::State& state) {
  auto db = CardDb::load();
  if (!db) internal_failure("embedded card table: " + db.error());
  const auto miner = static_cast<std::int64_t>(*db->find("Miner"));
  ResetObject o;
  o.cards = core_cards_of(std::make_shared<const CardDb>(std::move(*db)));
  for (std::uint16_t r = 0; r < o.cards->cards.size(); ++r) o.catalogue.push_back(r);
  ResetArgs a;
  a.seed = 3;
  a.decks = {{miner}, {miner}};
  auto made = try_new(o, a);
  if (!made) internal_failure("bench reset: " + made.error());
  BattleState& st = **made;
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
