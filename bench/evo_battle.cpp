// Four evolved units fighting eight ordinary ones, whole ticks per second: the evolved runs
// (kill buffs, attack areas, rage ghosts, a drilling army, soul drains) stay busy because the
// fight is set again every few seconds of battle time, outside the measurement.
#include <benchmark/benchmark.h>

#include "allocation_count.hpp"

#include <algorithm>
#include <memory>

#include "card/card_db.hpp"
#include "state/reset.hpp"

namespace {

using namespace kobrant;

constexpr const char* kEvolved[] = {"Valkyrie", "MiniPekka", "Musketeer", "Cannon"};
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
    BuffDef heal;
    heal.heal_per_second = 200;
    heal.hit_frequency_ms = 500;
    heal.speed_pct = 10;
    const auto row = static_cast<BuffRow>(d->buffs.size());
    d->buffs.push_back(heal);
    d->buff_names.push_back("EvoHeal");
    const CardRow knight = *d->find("Knight");

    EvoDef fighter;
    fighter.base = knight;
    fighter.kill_heal = KillHealDef{11, {500, 1500}, {BuffApply{row, 1000}, BuffApply{row, 2000}, BuffApply{row, 3000}}};
    AttackAreaDef area;
    area.area.hit.damage = 40;
    area.area.hit.radius = 1500;
    area.area.hit.hits_ground = true;
    area.area.hit.only_enemies = true;
    area.self_buff = BuffApply{row, 700};
    fighter.attack_area = area;
    d->card_mut(*d->find("Valkyrie")).evo = fighter;

    EvoDef ghost;
    ghost.base = knight;
    ghost.rage_ghost = RageGhostDef{FormUnit{knight}, BuffApply{row, 1000}, 3000, 1500, 100, 1500, 400};
    d->card_mut(*d->find("MiniPekka")).evo = ghost;

    EvoDef soul;
    soul.base = knight;
    soul.soul_drain = SoulDrainDef{500, BuffApply{row, 0}, WitchWaves{}};
    d->card_mut(*d->find("Musketeer")).evo = soul;

    EvoDef drill;
    drill.base = knight;
    DrillDef dd;
    dd.thresholds = {80, 40};
    dd.waves[0] = {1, -1};
    dd.waves[1] = {2, 0};
    dd.hide_ms = 300;
    dd.goblin = knight;
    dd.spawn_ms = 150;
    drill.drill = dd;
    d->card_mut(*d->find("Cannon")).evo = drill;
    return std::make_shared<const CardDb>(std::move(*d));
  }();
  return db;
}

// The same fight with the plain table when `evolved` is false, to show what the evolutions add.
std::unique_ptr<BattleState> fight(bool evolved) {
  static const auto plain = plain_table();
  const auto db = evolved ? evolved_db() : plain;
  ResetObject o;
  auto facts = std::make_shared<CoreCards>(*core_cards_of(db));
  for (const char* name : kEvolved) facts->cards[*db->find(name)].unbuilt.clear();
  o.cards = facts;
  for (std::uint16_t r = 0; r < o.cards->cards.size(); ++r) o.catalogue.push_back(r);
  const auto knight = static_cast<std::int64_t>(*db->find("Knight"));
  ResetArgs a;
  a.seed = 11;
  a.decks = {{knight}, {knight}};
  for (std::int32_t k = 0; k < 4; ++k) {
    const std::int32_t x = 40000 + 60000 * k;
    a.spawns.push_back(SetupSpawnArg{0, static_cast<std::int64_t>(*db->find(kEvolved[k])), x, 220000, -1});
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
