// The Status-phase hero runs of four heroes at once (a siege, a ramp, a decoy warp with its
// decoys, a quest beside a tomb), stepped once a tick: the runs are long enough to stay the
// whole measurement.
#include <benchmark/benchmark.h>

#include <memory>

#include "card/card_db.hpp"
#include "state/reset.hpp"

namespace {

using namespace kobrant;

// 1 << 28 is 268,435,456 ms. Every delay, window and life below is set to it, so no hero run can
// time out during a measurement.
constexpr std::int32_t kLong = 1 << 28;

// Copies the Knight's card under a new name, gives it an AbilityDef carrying `e`, and pushes it as
// a fresh row. A refused push stops the benchmark through internal_failure rather than returning a
// bad row.
CardRow hero(CardDb& db, const CardDef& base, const char* name, AbilityEffect e) {
  CardDef c = base;
  c.name = name;
  c.ability = AbilityDef{1, 0, 0, false, std::move(e)};
  auto r = CardDb::push_card(db, std::move(c), std::nullopt);
  if (!r) internal_failure(r.error());
  return *r;
}

// All five runs start at the tick right after reset. Their durations are kLong, so they outlive
// any realistic iteration count.
std::unique_ptr<BattleState> four_heroes() {
  auto loaded = CardDb::load();
  if (!loaded) internal_failure("embedded card table: " + loaded.error());
  CardDb db = std::move(*loaded);
  const CardRow knight = *db.find("Knight");
  const CardDef base = db.card(knight);
  effect::Siege siege;
  siege.buff = BuffApply{0, kLong};
  siege.reset_target_ms = kLong;
  siege.unit = knight;
  const CardRow siege_row = hero(db, base, "BenchSiege", siege);
  effect::DecoyWarp decoy;
  decoy.buff = BuffApply{0, 1000};
  decoy.buff_delay_ms = kLong;
  decoy.warp_delay_ms = kLong;
  decoy.decoy = knight;
  decoy.decoy_life_ms = kLong;
  decoy.power_ms = kLong;
  const CardRow decoy_row = hero(db, base, "BenchDecoy", decoy);
  effect::LevelUp level_up;
  level_up.levels = {1, 2, 3};
  level_up.quest = QuestDef{0, kLong, 100, 3};
  const CardRow quest_row = hero(db, base, "BenchQuest", level_up);
  effect::TombMonster tomb;
  tomb.window_ms = kLong;
  const CardRow tomb_row = hero(db, base, "BenchTomb", tomb);
  CardDef ramp = base;
  ramp.name = "BenchRamp";
  ramp.ramp = RampDef{kLong, {RampLevel{1, std::nullopt, BuffApply{0, 1000}}}};
  const CardRow ramp_row = *CardDb::push_card(db, std::move(ramp), std::nullopt);

  ResetObject o;
  // The const table from core_cards_of is copied into a mutable CoreCards. That lets the five new
  // rows have their unbuilt lists cleared before try_new sees the table.
  auto facts = std::make_shared<CoreCards>(*core_cards_of(std::make_shared<const CardDb>(std::move(db))));
  for (const CardRow r : {siege_row, decoy_row, quest_row, tomb_row, ramp_row}) facts->cards[r].unbuilt.clear();
  o.cards = facts;
  // The catalogue lists every row index, the five bench rows included.
  for (std::uint16_t r = 0; r < o.cards->cards.size(); ++r) o.catalogue.push_back(r);
  ResetArgs a;
  a.seed = 42;
  a.decks = {std::vector<std::int64_t>(8, knight), std::vector<std::int64_t>(8, knight)};
  auto st = std::move(*try_new(o, a));
  // Each unit is a level-11 Blue troop with deploy_ms zeroed, so it is live on the first measured
  // tick.
  const auto put = [&](CardRow row, std::int32_t x, std::int32_t y) {
    const auto id = st->spawn_now(Team::Blue, row, 11, x, y, EntityKind::Troop, true);
    st->ents.deploy_ms[id->index] = 0;
    return *id;
  };
  // The siege run is carried by a plain Knight. SiegeRun names siege_row as the card whose effect
  // applies.
  const EntityId sieging = put(knight, 60000, 120000);
  const EntityId ramping = put(ramp_row, 120000, 120000);
  const EntityId warping = put(decoy_row, 180000, 120000);
  const EntityId questing = put(quest_row, 240000, 120000);
  // Three Knights at x 180000, 189000 and 198000 stand just behind the warping hero.
  for (int i = 0; i < 3; ++i) put(knight, 180000 + i * 9000, 150000);
  // The tomb's unit and its monster stand beside the questing hero, ten thousand apart.
  const EntityId tomb_unit = put(knight, 240000, 150000);
  const EntityId monster = put(knight, 240000, 160000);
  const std::uint32_t now = st->tick;
  st->warps.sieges = {SiegeRun{sieging, siege_row, now}};
  st->warps.ramps = {RampRun{ramping, 1, kLong, st->ents.pos[ramping.index]}};
  st->warps.magic = {MagicRun{warping, Team::Blue, decoy_row, now}};
  st->quests = {QuestRun{questing, now}};
  st->warps.tombs = {TombRun{Team::Blue, tomb_row, tomb_unit, monster, now, {}, {}}};
  return st;
}

// Every iteration advances the tick and then runs the status passes in a fixed order, including
// passes with no run set up here.
void BM_HeroStatusRuns(benchmark::State& state) {
  auto st = four_heroes();
  for (auto _ : state) {
    st->tick += 1;
    st->lift_pass();
    st->quest_pass();
    st->magic_pass();
    st->siege_pass();
    st->lane_pass();
    st->ramp_pass();
    st->reroll_pass();
    st->dismount_pass();
    st->tomb_status();
  }
  // Exactly one siege, ramp, magic, quest and tomb run were set, so any total below five means a
  // run ended.
  if (st->warps.sieges.size() + st->warps.ramps.size() + st->warps.magic.size() + st->quests.size() +
          st->warps.tombs.size() != 5) {
    state.SkipWithError("a run ended during the measurement");
  }
  state.counters["heroes"] = 4;
}
BENCHMARK(BM_HeroStatusRuns)->Unit(benchmark::kNanosecond);

}  // namespace
