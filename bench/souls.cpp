// The soul pass for four heroes, per tick: each laying a soul every tick around itself, and every
// fifth tick as a soul ability of 250 ms would.
#include <benchmark/benchmark.h>

#include <memory>

#include "card/card_db.hpp"
#include "state/reset.hpp"

namespace {

using namespace kobrant;

constexpr int kHeroes = 4;
constexpr std::int32_t kSouls = 200;

std::unique_ptr<BattleState> soul_battle(std::int32_t every_ms) {
  auto db = CardDb::load();
  if (!db) internal_failure("embedded card table: " + db.error());
  const auto knight = *db->find("Knight");
  const auto giant = *db->find("Giant");
  effect::SoulSummon soul;
  soul.unit = *db->find("Skeleton");
  soul.first_ms = 50;
  soul.every_ms = every_ms;
  soul.min_radius = 9000;
  soul.area_radius = 54000;
  soul.life_ms = 1 << 30;
  // The hero row is kept out of the decks and let through the card judge: presses are not played.
  db->card_mut(giant).ability = AbilityDef{0, 0, 0, false, soul};
  ResetObject o;
  o.cards = core_cards_of(std::make_shared<const CardDb>(std::move(*db)));
  for (std::uint16_t r = 0; r < o.cards->cards.size(); ++r) o.catalogue.push_back(r);
  ResetArgs a;
  a.seed = 42;
  a.decks = {std::vector<std::int64_t>(8, knight), std::vector<std::int64_t>(8, knight)};
  auto made = try_new(o, a);
  if (!made) internal_failure("benchmark reset refused: " + made.error());
  auto st = std::move(*made);
  auto cards = std::make_shared<CoreCards>(*st->cards);
  cards->cards[giant].unbuilt.clear();
  st->cards = cards;
  for (int i = 0; i < kHeroes; ++i) {
    const Team team = i % 2 == 0 ? Team::Blue : Team::Red;
    const auto id = st->spawn_now(team, giant, 11, 60000 + i * 60000, 150000 + (i % 2) * 300000,
                                  EntityKind::Troop, true);
    if (!id) internal_failure("benchmark hero refused: " + id.error());
    st->ents.deploy_ms[id->index] = 0;
  }
  return st;
}

void lay_runs(BattleState& st) {
  const std::uint32_t first = static_cast<std::uint32_t>(st.ents.slot_count()) - kHeroes;
  for (std::uint32_t s = first; s < first + kHeroes; ++s) {
    SoulRun run;
    run.id = st.ents.id_of(s);
    run.team = st.ents.team[s];
    run.card = st.ents.card[s];
    run.level = 11;
    run.made = st.tick;
    run.at = st.ents.pos[s];
    run.count = kSouls;
    st.warps.soul_runs.push_back(std::move(run));
  }
}

void BM_SoulPassFourHeroes(benchmark::State& state) {
  auto st = soul_battle(static_cast<std::int32_t>(state.range(0)));
  st->released.reserve(kHeroes);
  lay_runs(*st);
  for (auto _ : state) {
    st->tick += 1;
    st->soul_pass();
    st->released.clear();
    // Every run ends after its souls; four new ones take their place.
    if (st->warps.soul_runs.empty()) lay_runs(*st);
  }
  state.counters["heroes"] = kHeroes;
}
BENCHMARK(BM_SoulPassFourHeroes)->Arg(50)->Arg(250)->Unit(benchmark::kNanosecond);

}  // namespace
