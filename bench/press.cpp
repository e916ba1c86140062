// One press of an ability button, the start of its ability and its fire: the checks, the payment
// and the scheduling of a press, the hold its start puts on the hero, and what the effect does.
// First on a test hero's empty self buff, then on each champion of the shipped table.
#include <benchmark/benchmark.h>

#include <memory>

#include "card/card_db.hpp"
#include "state/reset.hpp"

namespace {

using namespace kobrant;

struct Bench {
  std::unique_ptr<BattleState> st;
  EntityId hero;
};

// A battle at tick 100 of the table's cards, both decks Knights but for Blue's first card.
std::unique_ptr<BattleState> started(std::shared_ptr<const CoreCards> cards, CardRow knight, CardRow first) {
  ResetObject o;
  o.cards = std::move(cards);
  for (std::uint16_t r = 0; r < o.cards->cards.size(); ++r) o.catalogue.push_back(r);
  o.card_level = 11;
  o.tower_level = 11;
  ResetArgs a;
  a.seed = 42;
  a.decks = {std::vector<std::int64_t>(8, knight), std::vector<std::int64_t>(8, knight)};
  a.decks[0][0] = first;
  a.start_tick = 100;
  auto made = try_new(o, a);
  if (!made) internal_failure("benchmark reset refused: " + made.error());
  return std::move(*made);
}

Bench hero_battle() {
  auto loaded = CardDb::load();
  if (!loaded) internal_failure("embedded card table: " + loaded.error());
  CardDb db = std::move(*loaded);
  const auto knight = *db.find("Knight");
  CardDef base = db.card(knight);
  base.name = "BenchHero";
  const CardRow b = *CardDb::push_card(db, base, std::nullopt);
  CardDef form = db.card(knight);
  form.name = "BenchHeroForm";
  form.form_of = b;
  form.ability = AbilityDef{1, 500, 275, false, effect::SelfBuff{}};
  const CardRow f = *CardDb::push_card(db, form, std::nullopt);
  db.hero_form_index.emplace_back(b, f);
  auto st = started(core_cards_of(std::make_shared<const CardDb>(std::move(db))), knight, knight);
  st->players[0].heroes.push_back(b);
  const auto id = st->spawn_now(Team::Blue, f, 11, 100000, 150000, EntityKind::Troop, true);
  st->ents.deploy_ms[id->index] = 0;
  return Bench{std::move(st), *id};
}

void BM_PressAndStart(benchmark::State& state) {
  Bench b = hero_battle();
  BattleState& st = *b.st;
  for (auto _ : state) {
    st.players[0].mana = 10 * st.mana_unit;
    st.hero_units.back().spent = false;
    st.scheduled.clear();
    auto r = st.press_button(Team::Blue, 0);
    st.start_ability(r->index, r->generation);
    st.fire_ability(r->index, r->generation);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_PressAndStart);

// The shipped champions, each pressed and fired in a battle of the shipped table.
constexpr const char* kChampions[] = {"SkeletonKing", "ArcherQueen", "GoldenKnight", "MightyMiner",
                                      "Monk",         "LittlePrince", "Goblinstein", "BossBandit"};

std::unique_ptr<BattleState> champion_battle(const char* name) {
  auto loaded = CardDb::load();
  if (!loaded) internal_failure("embedded card table: " + loaded.error());
  const CardDb& db = *loaded;
  const auto knight = *db.find("Knight");
  const auto champion = *db.find(name);
  const CardDef& def = db.card(champion);
  std::optional<CardRow> partner;
  if (def.formation.second_summon) partner = def.formation.second_summon->unit;
  auto st = started(core_cards_of(std::make_shared<const CardDb>(std::move(*loaded))), knight, champion);
  auto put = [&](Team team, CardRow row, std::int32_t x, std::int32_t y) {
    const auto id = st->spawn_now(team, row, 11, x, y, EntityKind::Troop, true);
    if (!id) internal_failure("benchmark unit refused: " + id.error());
    st->ents.deploy_ms[id->index] = 0;
  };
  put(Team::Blue, champion, 100000, 150000);
  if (partner) put(Team::Blue, *partner, 110000, 150000);
  put(Team::Red, knight, 100000, 200000);
  return st;
}

void BM_PressAndFireChampion(benchmark::State& state) {
  const char* name = kChampions[state.range(0)];
  auto st = champion_battle(name);
  st->spells.reserve(4);
  st->warps.guards.reserve(4);
  for (auto _ : state) {
    st->players[0].mana = 10 * st->mana_unit;
    for (HeroUnit& h : st->hero_units) {
      h.spent = false;
      h.uses = 0;
      h.recharge_at = 0;
    }
    st->scheduled.clear();
    auto r = st->press_button(Team::Blue, 0);
    if (!r) internal_failure("benchmark press refused");
    st->start_ability(r->index, r->generation);
    st->fire_ability(r->index, r->generation);
    // What the fire leaves beside the runs it replaces: a bomb, a guard.
    st->spells.clear();
    st->warps.guards.clear();
    benchmark::DoNotOptimize(r);
  }
  state.SetLabel(name);
}
BENCHMARK(BM_PressAndFireChampion)->DenseRange(0, std::size(kChampions) - 1);

}  // namespace
