// The Projectile phase's passes of evolved forms and hero spins, per tick with ten runs each:
// cages holding their captives, cages looking for one over a full board, dart poisons with their
// hits, and spins dropping their areas. The runs are made to last the whole measurement.
#include <benchmark/benchmark.h>

#include <memory>

#include "card/card_db.hpp"
#include "state/reset.hpp"

namespace {

using namespace kobrant;

constexpr int kRuns = 10;
constexpr std::int32_t kLong = 1 << 28;

struct Rows {
  CardRow cage, darter, spinner, knight;
};

std::unique_ptr<BattleState> evo_battle(Rows& rows) {
  auto db = CardDb::load();
  if (!db) internal_failure("embedded card table: " + db.error());
  rows.knight = *db->find("Knight");
  rows.cage = *db->find("Cannon");
  rows.darter = *db->find("Archer");
  rows.spinner = *db->find("Valkyrie");
  EvoDef cage;
  // No bite: a captive is held for good.
  cage.cage = CageDef{30000, 0, 100, 0, 500, 1000, 0};
  db->card_mut(rows.cage).evo = cage;
  EvoDef dart;
  DartPoisonDef d;
  d.checks = {1, 2, 3};
  d.damages = {0, 0, 0};
  d.interval_ms = 250;
  d.tower_ms = 1000;
  d.radius = 18000;
  d.first_ms = 50;
  d.delay_ms = 200;
  d.hits_ground = true;
  d.crown_pct = 100;
  dart.dart_poison = d;
  db->card_mut(rows.darter).evo = dart;
  effect::SpinChain spin;
  spin.radius = 50000;
  spin.count = 3;
  spin.every_ms = 500;
  spin.spin_ms = kLong;
  db->card_mut(rows.spinner).ability = AbilityDef{0, 0, 0, false, spin};

  ResetObject o;
  o.cards = core_cards_of(std::make_shared<const CardDb>(std::move(*db)));
  for (std::uint16_t r = 0; r < o.cards->cards.size(); ++r) o.catalogue.push_back(r);
  ResetArgs a;
  a.seed = 42;
  a.decks = {std::vector<std::int64_t>(8, rows.knight), std::vector<std::int64_t>(8, rows.knight)};
  auto made = try_new(o, a);
  if (!made) internal_failure("benchmark reset refused: " + made.error());
  auto st = std::move(*made);
  auto cards = std::make_shared<CoreCards>(*st->cards);
  for (const CardRow r : {rows.cage, rows.darter, rows.spinner}) cards->cards[r].unbuilt.clear();
  st->cards = cards;
  return st;
}

EntityId put(BattleState& st, Team team, CardRow row, std::int32_t x, std::int32_t y, EntityKind kind) {
  const auto id = st.spawn_now(team, row, 11, x, y, kind, true);
  if (!id) internal_failure("benchmark unit refused: " + id.error());
  st.ents.deploy_ms[id->index] = 0;
  return *id;
}

// Ten units in a row across the board, each handed to `each` as it is made.
template <class Each>
void row_of_runs(BattleState& st, Team team, CardRow row, std::int32_t y, EntityKind kind, Each&& each) {
  for (int k = 0; k < kRuns; ++k) each(put(st, team, row, 20000 + 28000 * k, y, kind));
}

// Ten cages in a row, each with an enemy knight in reach unless `alone`, and thirty more knights
// of each side elsewhere on the board for a looking cage to pass over.
std::unique_ptr<BattleState> cage_battle(bool alone) {
  Rows rows;
  auto st = evo_battle(rows);
  row_of_runs(*st, Team::Blue, rows.cage, 150000, EntityKind::Building, [](EntityId) {});
  if (!alone) row_of_runs(*st, Team::Red, rows.knight, 165000, EntityKind::Troop, [](EntityId) {});
  for (int k = 0; k < 30; ++k) {
    put(*st, Team::Blue, rows.knight, 20000 + 9000 * k, 300000, EntityKind::Troop);
    put(*st, Team::Red, rows.knight, 20000 + 9000 * k, 400000, EntityKind::Troop);
  }
  st->rebuild_grid();
  return st;
}

void run_cages(benchmark::State& state, bool alone) {
  auto st = cage_battle(alone);
  // Past the grab, drag and snap before the measurement.
  for (int k = 0; k < 20; ++k) {
    st->tick += 1;
    st->cage_pass();
  }
  for (auto _ : state) {
    st->tick += 1;
    st->cage_pass();
  }
  int held = 0;
  for (const CageRun& r : st->evo.cages) held += r.captive ? 1 : 0;
  if (st->evo.cages.size() != kRuns || held != (alone ? 0 : kRuns)) state.SkipWithError("the cages changed");
  state.counters["runs"] = kRuns;
}

void BM_CagePassHolding(benchmark::State& state) { run_cages(state, false); }
BENCHMARK(BM_CagePassHolding)->Unit(benchmark::kNanosecond);

void BM_CagePassLooking(benchmark::State& state) { run_cages(state, true); }
BENCHMARK(BM_CagePassLooking)->Unit(benchmark::kNanosecond);

void BM_PoisonPass(benchmark::State& state) {
  Rows rows;
  auto st = evo_battle(rows);
  row_of_runs(*st, Team::Red, rows.knight, 200000, EntityKind::Troop, [&](EntityId v) {
    st->ents.hp[v.index] = kLong;
    st->add_poison_stack(v, Team::Blue, rows.darter, 11);
  });
  st->rebuild_grid();
  for (auto _ : state) {
    st->tick += 1;
    st->poison_pass();
  }
  if (st->evo.poisons.size() != kRuns) state.SkipWithError("a poison ended during the measurement");
  state.counters["runs"] = kRuns;
}
BENCHMARK(BM_PoisonPass)->Unit(benchmark::kNanosecond);

void BM_SpinPass(benchmark::State& state) {
  Rows rows;
  auto st = evo_battle(rows);
  row_of_runs(*st, Team::Blue, rows.spinner, 200000, EntityKind::Troop, [&](EntityId h) {
    SpinRun r;
    r.id = h;
    r.began = st->tick;
    st->spins.push_back(r);
  });
  for (auto _ : state) {
    st->tick += 1;
    st->spin_pass();
    // The areas dropped are the spell pass's to step: let them go now and then.
    if (st->spells.size() > 200) st->spells.clear();
  }
  if (st->spins.size() != kRuns) state.SkipWithError("a spin ended during the measurement");
  state.counters["runs"] = kRuns;
}
BENCHMARK(BM_SpinPass)->Unit(benchmark::kNanosecond);

}  // namespace
