// The status clocks on a busy board: 40 troops carrying four buffs each (a poison among them),
// run through the Status phase and the buff timers once a tick; and the cost of one buff
// application.
#include <benchmark/benchmark.h>

#include <memory>

#include "card/card_db.hpp"
#include "state/reset.hpp"

namespace {

using namespace kobrant;

// The troops spawned below, and so also the number of buff hits BM_ApplyBuff prepares (four per
// troop).
constexpr int kUnits = 40;

// Builds a Knight-deck battle and spawns 40 level-11 Knights that alternate Blue and Red, each
// given the table's first four buffs. A failed load or a table with fewer than four buffs stops
// with an internal failure.
std::unique_ptr<BattleState> busy_battle() {
  auto db = CardDb::load();
  if (!db) internal_failure("embedded card table: " + db.error());
  ResetObject o;
  o.cards = core_cards_of(std::make_shared<const CardDb>(std::move(*db)));
  for (std::uint16_t r = 0; r < o.cards->cards.size(); ++r) o.catalogue.push_back(r);
  ResetArgs a;
  a.seed = 42;
  const auto knight = *o.cards->row_of("Knight");
  a.decks = {std::vector<std::int64_t>(8, knight), std::vector<std::int64_t>(8, knight)};
  auto st = std::move(*try_new(o, a));
  // The table's first four buffs; those that deal damage pulse each second.
  const auto& buffs = st->cards->db->buffs;
  if (buffs.size() < 4) internal_failure("the table lacks the benchmark's buffs");
  for (int i = 0; i < kUnits; ++i) {
    const Team team = i % 2 == 0 ? Team::Blue : Team::Red;
    // Eight columns 36000 apart and rows 60000 apart: unit 9 stands at (72000, 180000).
    const auto id = st->spawn_now(team, knight, 11, 36000 + (i % 8) * 36000, 120000 + (i / 8) * 60000,
                                  EntityKind::Troop, true);
    st->ents.deploy_ms[id->index] = 0;
    for (std::uint16_t k = 0; k < 4; ++k) {
      BuffHit h;
      h.target = *id;
      h.buff = k;
      // A duration of 2^30 ms.
      h.time_ms = 1 << 30;
      h.pulse_amount = buffs[k].damage_per_second > 0 ? 29 : 0;
      // Parsed as (i * 50) % 1000, which staggers first pulses across units: unit 3's buff 2 gets
      // 200 + 150 = 350.
      h.first_pulse_ms = static_cast<std::int32_t>(k * 100 + i * 50 % 1000);
      st->apply_buff(id->index, h);
    }
  }
  return st;
}

void BM_StatusPhaseAndBuffTimers(benchmark::State& state) {
  auto st = busy_battle();
  for (auto _ : state) {
    st->phase_status();
    st->tick_status_timers();
    // Clearing the damage hits each pass keeps the list from growing across iterations.
    st->dmg.hits.clear();
    st->tick += 1;
  }
  state.counters["units"] = kUnits;
}
BENCHMARK(BM_StatusPhaseAndBuffTimers)->Unit(benchmark::kNanosecond);

void BM_ApplyBuff(benchmark::State& state) {
  auto st = busy_battle();
  // Takes the 40 troops to be the last slots spawned.
  const std::uint32_t first = static_cast<std::uint32_t>(st->ents.slot_count()) - kUnits;
  std::vector<BuffHit> hits;
  for (std::uint32_t i = 0; i < kUnits; ++i) {
    for (std::size_t k = 0; k < 4; ++k) {
      BuffHit h = BuffHit{};
      const BuffSlot& slot = st->ents.buff(first + i, k);
      h.target = st->ents.id_of(first + i);
      // A slot stores its buff as index plus one, so subtracting one gives back the index.
      h.buff = static_cast<std::uint16_t>(slot.id - 1);
      h.time_ms = 1000;
      hits.push_back(h);
    }
  }
  std::size_t i = 0;
  for (auto _ : state) {
    const BuffHit& h = hits[i];
    benchmark::DoNotOptimize(st->apply_buff(h.target.index, h));
    // Cycles through the 160 prepared hits.
    i = i + 1 == hits.size() ? 0 : i + 1;
  }
}
BENCHMARK(BM_ApplyBuff)->Unit(benchmark::kNanosecond);

}  // namespace
