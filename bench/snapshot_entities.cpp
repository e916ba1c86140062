// The saved entity table of a 40-unit battle (six crown towers and forty units, some buffed,
// targeting and walking a route): written, and read back from text and from a kept value.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "entity/entities.hpp"
#include "fixed/rng.hpp"
#include "json/record.hpp"
#include "state/records_entities.hpp"

namespace kobrant {
namespace {

// Fixed seed, so every run times the same table. Insertion order sets the kind: two king towers,
// then four princess towers, then 40 troops, with odd indices on Red.
Entities battle_table() {
  Entities e;
  Rng rng = Rng::from_seed(40);
  for (std::uint32_t i = 0; i < 46; ++i) {
    NewEntity n;
    n.team = (i & 1) ? Team::Red : Team::Blue;
    n.kind = i < 2 ? EntityKind::KingTower : i < 6 ? EntityKind::PrincessTower : EntityKind::Troop;
    n.pos = Vec2{static_cast<std::int32_t>(rng.below(324000)), static_cast<std::int32_t>(rng.below(576000))};
    n.radius = 500 + static_cast<std::int32_t>(rng.below(1000));
    n.hp = 100 + static_cast<std::int32_t>(rng.below(4000));
    n.card = static_cast<std::uint16_t>(rng.below(120));
    n.level = 11;
    n.spawn_tick = rng.below(3000);
    n.speed = 60;
    // Every fifth entity (indices 0, 5, 10 and so on) gets mass 6, and the rest keep the default.
    if (i % 5 == 0) n.mass = 6;
    e.insert(n);
  }
  // Slots 6 to 45 are indexed as the troops inserted above. Each one targets a tower: for example,
  // slot 13 targets slot 1, generation 0. Slots divisible by 3 (14 troops) also carry a buff.
  for (std::uint32_t s = 6; s < 46; ++s) {
    e.target[s] = EntityId{s % 6, 0};
    e.attack_phase[s] = AttackPhase::Windup;
    e.attack_ms[s] = static_cast<std::int32_t>(rng.below(1500));
    if (s % 3 == 0) e.buff(s, 0) = BuffSlot{4, 2000, 500, 30, Vec2{9000, 9000}, 11, 9, false};
    e.route[s] = {Vec2{9000, 27000}, Vec2{9000, 18000}, Vec2{16000, 9000}};
    e.route_goal[s] = Vec2{16000, 9000};
  }
  return e;
}

void BM_EntityTableWrite(benchmark::State& state) {
  const Entities e = battle_table();
  std::size_t bytes = 0;
  for (auto _ : state) {
    json::Writer w;
    // Reserved each round, so buffer growth takes little of the measured write time.
    w.text().reserve(64 * 1024);
    json::write(w, e);
    bytes = w.text().size();
    benchmark::DoNotOptimize(w.text().data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EntityTableWrite)->Unit(benchmark::kMicrosecond);

void BM_EntityTableReadText(benchmark::State& state) {
  // Serialised once, outside the loop, so only parsing is timed; throughput is the iterations
  // multiplied by this length.
  const std::string text = json::to_text(battle_table());
  for (auto _ : state) {
    auto read = json::from_text<Entities>(text);
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_EntityTableReadText)->Unit(benchmark::kMicrosecond);

// The migrated path: parsing the text into a kept value, then reading it.
void BM_EntityTableReadValue(benchmark::State& state) {
  const std::string text = json::to_text(battle_table());
  for (auto _ : state) {
    // Each round both parses the text and converts the resulting value.
    auto read = json::from_value<Entities>(json::parse(text).value());
    benchmark::DoNotOptimize(read);
  }
}
BENCHMARK(BM_EntityTableReadValue)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kobrant
