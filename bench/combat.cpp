// Units fighting in place: ticks per second of 2 x 5 and 2 x 20 units with shots in flight, of
// 2 x 10 units whose shots slow, stun and fly in lines and whose blows recoil,
// each phase's share and own cost of a tick, one sight scan among 40
// units, the doomed set over 20 shots, and the heap allocations a steady-state tick makes
// (counted by the allocator of allocation_count.hpp).
#include <benchmark/benchmark.h>

#include "allocation_count.hpp"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>

#include "card/card_db.hpp"
#include "combat/combat.hpp"
#include "state/reset.hpp"
#include "target/targeting.hpp"


namespace {

using namespace kobrant;

using Fighters = std::array<const char*, 5>;
constexpr Fighters kFighters = {"Knight", "Musketeer", "Valkyrie", "Archer", "MiniPekka"};
// Shots that slow and stun, line shots (one that pushes), and a Knight whose blows push it back
// (20 millitiles).
constexpr Fighters kBuffers = {"IceWizard", "ElectroWizard", "Knight", "Bowler", "EliteArcher"};

std::shared_ptr<const CardDb> sturdy_db(const Fighters& fighters) {
  const auto make = [](const Fighters& names, std::int32_t knight_recoil) {
    auto d = CardDb::load();
    if (!d) internal_failure("embedded card table: " + d.error());
    // Nobody falls: the fight goes on in steady state.
    for (const char* n : names) d->card_mut(*d->find(n)).hitpoints = 100000000;
    d->card_mut(*d->find("Knight")).attack_pushback = knight_recoil;
    return std::make_shared<const CardDb>(std::move(*d));
  };
  static const auto plain = make(kFighters, 0);
  static const auto buffing = make(kBuffers, 360);
  return fighters == kBuffers ? buffing : plain;
}

std::int64_t card_id(const char* name, const Fighters& fighters = kFighters) {
  return static_cast<std::int64_t>(*sturdy_db(fighters)->find(name));
}

// A battle of Knight decks with the units put down at the start.
std::unique_ptr<BattleState> battle(std::vector<SetupSpawnArg> spawns, const Fighters& fighters = kFighters) {
  ResetObject o;
  o.cards = core_cards_of(sturdy_db(fighters));
  for (std::uint16_t r = 0; r < o.cards->cards.size(); ++r) o.catalogue.push_back(r);
  ResetArgs a;
  a.seed = 3;
  a.decks = {{card_id("Knight", fighters)}, {card_id("Knight", fighters)}};
  a.spawns = std::move(spawns);
  auto st = try_new(o, a);
  if (!st) internal_failure("bench reset: " + st.error());
  return std::move(*st);
}

// n units a side in interleaved rows, each unit with enemies within its reach.
std::unique_ptr<BattleState> fight(int n, const Fighters& fighters = kFighters) {
  std::vector<SetupSpawnArg> spawns;
  for (int i = 0; i < n; ++i) {
    const std::int32_t x = 100000 + 27000 * (i % 5);
    const std::int32_t y = 180000 + 22000 * (i / 5);
    const std::int64_t card = card_id(fighters[static_cast<std::size_t>(i % 5)], fighters);
    spawns.push_back(SetupSpawnArg{0, card, x, y, -1});
    spawns.push_back(SetupSpawnArg{1, card, x + 9000, y + 11000, -1});
  }
  auto st = battle(std::move(spawns), fighters);
  // Past the first swings, with shots in flight.
  for (int t = 0; t < 60; ++t) st->tick_once();
  return st;
}

void fight_in_place(benchmark::State& state, const Fighters& fighters) {
  const int n = static_cast<int>(state.range(0));
  auto st = fight(n, fighters);
  std::int64_t ticks = 0;
  std::int64_t shots = 0;
  std::int64_t allocations = 0;
  for (auto _ : state) {
    if (decided(st->outcome)) {
      state.PauseTiming();
      st = fight(n, fighters);
      state.ResumeTiming();
    }
    const std::int64_t before = g_allocations.load(std::memory_order_relaxed);
    st->tick_once();
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
    shots += static_cast<std::int64_t>(st->projectiles.size());
    ++ticks;
  }
  state.counters["ticks_per_second"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
  state.counters["shots_in_flight"] = static_cast<double>(shots) / static_cast<double>(ticks);
  state.counters["allocations_per_tick"] = static_cast<double>(allocations) / static_cast<double>(ticks);
}
void BM_FightInPlace(benchmark::State& state) { fight_in_place(state, kFighters); }
BENCHMARK(BM_FightInPlace)->Arg(5)->Arg(20);

void BM_FightWithBuffsAndPushes(benchmark::State& state) { fight_in_place(state, kBuffers); }
BENCHMARK(BM_FightWithBuffsAndPushes)->Arg(10);

// Each phase's share of the tick, timed phase by phase over the 2 x 20 fight.
void BM_PhaseShares(benchmark::State& state) {
  auto st = fight(20);
  std::array<double, 11> spent{};
  double total = 0;
  for (auto _ : state) {
    if (decided(st->outcome)) {
      state.PauseTiming();
      st = fight(20);
      state.ResumeTiming();
    }
    for (const Phase p : tick_phases(st->calib.tick_order)) {
      const auto t0 = std::chrono::steady_clock::now();
      st->run_phase(p);
      const double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      spent[static_cast<std::size_t>(p)] += dt;
      total += dt;
    }
    st->tick += 1;
  }
  for (std::size_t i = 0; i < spent.size(); ++i)
    if (spent[i] > 0) state.counters[std::string(kPhaseNames[i]) + "_pct"] = 100.0 * spent[i] / total;
  // Each phase's own cost a tick, so that two builds compare by phase and not only by share. No
  // hero here throws, slaps or spins: the Projectile phase's empty run lists should cost nothing.
  const double ticks = static_cast<double>(state.iterations());
  for (std::size_t i = 0; i < spent.size(); ++i)
    if (spent[i] > 0) state.counters[std::string(kPhaseNames[i]) + "_ns"] = 1e9 * spent[i] / ticks;
}
BENCHMARK(BM_PhaseShares);

// The Attack phase alone over the 2 x 20 fight: the other phases run untimed around it. Timed
// by the thread's own clock, so that a shared machine's other work is not counted.
double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
void BM_AttackPhase20(benchmark::State& state) {
  auto st = fight(20);
  for (auto _ : state) {
    if (decided(st->outcome)) st = fight(20);
    double spent = 0;
    for (const Phase p : tick_phases(st->calib.tick_order)) {
      if (p != Phase::Attack) {
        st->run_phase(p);
        continue;
      }
      const double t0 = thread_seconds();
      st->run_phase(p);
      spent = thread_seconds() - t0;
    }
    st->tick += 1;
    state.SetIterationTime(spent);
  }
}
BENCHMARK(BM_AttackPhase20)->UseManualTime();

void BM_Scan40(benchmark::State& state) {
  auto st = fight(20);
  st->rebuild_grid();
  const TargetCtx ctx = TargetCtx::of(*st, *st->cards->db);
  std::vector<std::uint32_t> list;
  std::vector<std::uint32_t> scanners;
  for (std::uint32_t s = 6; s < st->ents.slot_count(); ++s)
    if (st->ents.alive[s]) scanners.push_back(s);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(scan(ctx, scanners[i], list));
    i = i + 1 == scanners.size() ? 0 : i + 1;
  }
}
BENCHMARK(BM_Scan40);

void BM_DoomedSet20Shots(benchmark::State& state) {
  auto st = fight(20);
  std::vector<Projectile> shots;
  for (std::uint32_t s = 6; s < st->ents.slot_count() && shots.size() < 20; ++s) {
    Projectile p;
    p.team = other_side(st->ents.team[s]);
    p.target = st->ents.id_of(s);
    p.pos = Vec2{st->ents.pos[s].x, st->ents.pos[s].y - 100000};
    p.speed = 18000;
    p.damage = 100;
    shots.push_back(p);
  }
  std::vector<std::int64_t> sums;
  std::vector<std::int32_t> etas;
  std::vector<std::uint8_t> out;
  for (auto _ : state) {
    doomed_by_shots_in_flight(st->ents, shots, shots.size(), st->calib, st->cards->db.get(), sums, etas, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_DoomedSet20Shots);

// One step of a line shot into a swarm of 20 enemies packed within its reach: their hits go to
// the buffer and they join its sorted hit list. The buffer and the list are emptied between steps.
void BM_LineShotThrough20(benchmark::State& state) {
  const Vec2 centre{150000, 340000};
  std::vector<SetupSpawnArg> swarm;
  for (int i = 0; i < 20; ++i)
    swarm.push_back(
        SetupSpawnArg{1, card_id("Knight"), centre.x + 3000 * (i % 5) - 6000, centre.y + 3000 * (i / 5) - 4500, -1});
  auto st = battle(std::move(swarm));
  st->rebuild_grid();
  Projectile shot;
  shot.team = Team::Blue;
  shot.pos = Vec2{centre.x, centre.y - 18000};
  shot.aim = Vec2{centre.x, 500000};
  shot.speed = 18 * 1000;  // a tile a tick: the step stops on the swarm's centre
  shot.damage = 1;
  shot.crown_pct = 100;
  shot.hits_air = true;
  shot.hits_ground = true;
  Straight& line = shot.straight.emplace();
  line.origin = shot.pos;
  line.reach = 900;
  line.only_enemies = true;
  const Vec2 start = shot.pos;
  std::vector<Projectile> made_shots;
  CombatCtx ctx{st->ents, st->grid, *st->cards->db, st->calib, st->dmg, st->effects, st->scratch.splash_victims,
                st->tick, made_shots};
  std::int64_t hits = 0;
  std::int64_t steps = 0;
  for (auto _ : state) {
    shot.pos = start;
    shot.straight->hit.clear();
    st->dmg.hits.clear();
    benchmark::DoNotOptimize(step_projectile(ctx, shot));
    hits += static_cast<std::int64_t>(st->dmg.hits.size());
    ++steps;
  }
  state.counters["units_hit"] = static_cast<double>(hits) / static_cast<double>(steps);
}
BENCHMARK(BM_LineShotThrough20);

}  // namespace
