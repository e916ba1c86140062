// One press of an ability button and the start of its ability, the fire stepped over: the
// checks, the payment and the scheduling of a press, and the hold its start puts on the hero.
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
  auto cards = std::make_shared<CoreCards>(*core_cards_of(std::make_shared<const CardDb>(std::move(db))));
  cards->cards[f].unbuilt.clear();
  ResetObject o;
  o.cards = cards;
  for (std::uint16_t r = 0; r < o.cards->cards.size(); ++r) o.catalogue.push_back(r);
  o.card_level = 11;
  o.tower_level = 11;
  ResetArgs a;
  a.seed = 42;
  a.decks = {std::vector<std::int64_t>(8, knight), std::vector<std::int64_t>(8, knight)};
  a.start_tick = 100;
  auto st = std::move(*try_new(o, a));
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

}  // namespace
