// Spells on a busy board: ticks per second of 2 x 10 troops fighting while both sides cast a
// spell every 2 s, and the spell pass alone with 20 spells over 40 units, with the heap
// allocations each makes per tick (counted by the allocator of allocation_count.hpp; a strike
// area and a roll allocate their unit list once, at their first hit).
#include <benchmark/benchmark.h>

#include "allocation_count.hpp"

#include <memory>

#include "card/card_db.hpp"
#include "spell/cast.hpp"
#include "spell/step.hpp"
#include "state/reset.hpp"

namespace {

using namespace kobrant;

const char* const kSpells[] = {"Fireball", "Arrows", "Zap", "Poison", "Rocket", "Freeze", "Lightning", "Log"};

std::shared_ptr<const CardDb> sturdy_db() {
  static const auto db = [] {
    auto d = CardDb::load();
    if (!d) internal_failure("embedded card table: " + d.error());
    // Nobody falls: the fight and the spells go on in steady state.
    d->card_mut(*d->find("Knight")).hitpoints = 100000000;
    return std::make_shared<const CardDb>(std::move(*d));
  }();
  return db;
}

// The same table with its poisons and rages applying every tick.
std::shared_ptr<const CardDb> eager_db() {
  static const auto db = [] {
    CardDb d = *sturdy_db();
    for (const char* n : {"Poison", "Rage"})
      d.card_mut(*d.find(n)).spell->shape.get<shape::PulsingAreaEffect>()->hit_speed_ms = 50;
    return std::make_shared<const CardDb>(std::move(d));
  }();
  return db;
}

std::unique_ptr<BattleState> board(int per_side) {
  ResetObject o;
  o.cards = core_cards_of(sturdy_db());
  for (std::uint16_t r = 0; r < o.cards->cards.size(); ++r) o.catalogue.push_back(r);
  ResetArgs a;
  a.seed = 9;
  std::vector<std::int64_t> deck;
  for (const char* n : kSpells) deck.push_back(static_cast<std::int64_t>(*sturdy_db()->find(n)));
  a.decks = {deck, deck};
  const auto knight = static_cast<std::int64_t>(*sturdy_db()->find("Knight"));
  for (int i = 0; i < per_side; ++i) {
    const std::int32_t x = 100000 + 27000 * (i % 5);
    const std::int32_t y = 180000 + 22000 * (i / 5);
    a.spawns.push_back(SetupSpawnArg{0, knight, x, y, -1});
    a.spawns.push_back(SetupSpawnArg{1, knight, x + 9000, y + 11000, -1});
  }
  auto st = try_new(o, a);
  if (!st) internal_failure("bench reset: " + st.error());
  return std::move(*st);
}

// Each side casts its first playable card onto the fight every 40 ticks.
void BM_FightWithSpells(benchmark::State& state) {
  auto st = board(10);
  for (int t = 0; t < 100; ++t) st->tick_once();
  std::int64_t ticks = 0, spells = 0, allocations = 0;
  for (auto _ : state) {
    if (st->outcome != Outcome::Undecided || st->tick > 3000) {
      state.PauseTiming();
      st = board(10);
      for (int t = 0; t < 100; ++t) st->tick_once();
      state.ResumeTiming();
    }
    if (st->tick % 40 == 0) {
      for (const Team team : {Team::Blue, Team::Red}) {
        st->set_elixir(team, 10000);
        for (std::size_t slot = 0; slot < 4; ++slot)
          if (st->deploy_slot(team, slot, Vec2{130000, 200000})) break;
      }
    }
    const std::int64_t before = g_allocations.load(std::memory_order_relaxed);
    st->tick_once();
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
    spells += static_cast<std::int64_t>(st->spells.size());
    ++ticks;
  }
  state.counters["ticks_per_second"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
  state.counters["spells_in_flight"] = static_cast<double>(spells) / static_cast<double>(ticks);
  state.counters["allocations_per_tick"] = static_cast<double>(allocations) / static_cast<double>(ticks);
}
BENCHMARK(BM_FightWithSpells);

// 20 spells over 40 units stepped once a tick, the buffers emptied between ticks: ten long-lived
// areas (poisons and rages at their own periods, or every one applying every tick) and ten
// fireballs in flight, each cast again when it lands.
void spell_pass(benchmark::State& state, bool every_tick) {
  auto st = board(20);
  const CardDb& db = every_tick ? *eager_db() : *sturdy_db();
  std::vector<Spell> made;
  const auto cast = [&](const char* name, Team team, Vec2 at) {
    made.clear();
    if (!spell::cast(db, st->calib, st->arena, team, *db.find(name), 11, at, st->tick, made))
      internal_failure("bench cast");
    st->spells.push_back(std::move(made[0]));
  };
  for (int i = 0; i < 10; ++i) {
    const bool poison = i % 2 == 0;
    cast(poison ? "Poison" : "Rage", poison ? Team::Blue : Team::Red, {100000 + 27000 * (i % 5), 180000 + 44000 * (i / 5)});
    std::get<PulsingMotion>(st->spells.back().motion).pulse.life_ms = 1 << 30;
  }
  const auto fireballs = [&] {
    for (auto i = static_cast<std::int32_t>(st->spells.size()); i < 20; ++i)
      cast("Fireball", i % 2 == 0 ? Team::Blue : Team::Red, {100000 + 27000 * (i % 5), 180000 + 22000 * (i % 4)});
  };
  fireballs();
  st->rebuild_grid();
  spell::SpellPass pass = spell::battle_pass(*st, db);
  const auto tick = [&] {
    spell::step_spells(pass, st->spells);
    fireballs();
    st->dmg.hits.clear();
    st->effects.clear();
    st->scratch.outcomes.clear();
  };
  for (int t = 0; t < 100; ++t) tick();  // warm the lists
  std::int64_t ticks = 0, allocations = 0, buffs = 0;
  for (auto _ : state) {
    const std::int64_t before = g_allocations.load(std::memory_order_relaxed);
    spell::step_spells(pass, st->spells);
    buffs += static_cast<std::int64_t>(st->effects.buffs.size());
    fireballs();
    st->dmg.hits.clear();
    st->effects.clear();
    st->scratch.outcomes.clear();
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
    ++ticks;
  }
  state.counters["spells"] = static_cast<double>(st->spells.size());
  state.counters["buffs_per_tick"] = static_cast<double>(buffs) / static_cast<double>(ticks);
  state.counters["allocations_per_tick"] = static_cast<double>(allocations) / static_cast<double>(ticks);
}

void BM_SpellPass(benchmark::State& state) { spell_pass(state, false); }
BENCHMARK(BM_SpellPass)->Unit(benchmark::kNanosecond);

void BM_SpellPassAreasEveryTick(benchmark::State& state) { spell_pass(state, true); }
BENCHMARK(BM_SpellPassAreasEveryTick)->Unit(benchmark::kNanosecond);

}  // namespace
