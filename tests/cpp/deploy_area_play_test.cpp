// A card that puts its units down through an area: the play pays and cycles like any other,
// leaves one scheduled area at its point, and the units come down from that area.
#include <gtest/gtest.h>

#include <algorithm>

#include "card_table_support.hpp"
#include "state/battle_state.hpp"

namespace kobrant {
namespace deploy_area_play_test {

using card_table_support::copy_named;
using card_table_support::push;

constexpr std::int32_t kEntryDelayMs = 300;
constexpr std::int32_t kAreaLifeMs = 500;
constexpr std::int32_t kOwnDeployMs = 200;  // the area's spawn time

// A trio card as the table's loader builds one: its own unit comes down once, and two actions
// drop the areas of two companion cards to either side of the point.
struct Trio {
  std::shared_ptr<const CardDb> db;
  std::shared_ptr<const CoreCards> cards;
  CardRow row(const std::string& name) const { return card_table_support::row_named(*db, name); }
};

SpellDef trio_area(CardRow own, CardRow right, CardRow left) {
  shape::ScheduledArea area;
  area.life_ms = kAreaLifeMs;
  area.schedule = {
      ScheduledSpawn{kEntryDelayMs, own, kOwnDeployMs, SpawnOffsetRelative{0, 0}, SpawnVia::OwnSpawn},
      ScheduledSpawn{kEntryDelayMs, right, std::nullopt, SpawnOffsetRelative{5, 0}, SpawnVia::DeployArea},
      ScheduledSpawn{kEntryDelayMs, left, std::nullopt, SpawnOffsetRelative{-5, 0}, SpawnVia::DeployArea},
  };
  return SpellDef{SpellShape{std::move(area)}, PlacementAnywhere{}};
}

const Trio& trio() {
  static const Trio t = [] {
    auto loaded = CardDb::load();
    if (!loaded) internal_failure(loaded.error());
    CardDb db = std::move(*loaded);
    // Companions that come down through an area of their own, as the table's cold area does.
    const SpellDef cold = *db.card(*db.find("IceWizard")).deploy_area_effect;
    CardDef right = copy_named(db, "Musketeer", "TestRight");
    right.deploy_area_effect = cold;
    CardDef left = copy_named(db, "Knight", "TestLeft");
    left.deploy_area_effect = cold;
    const CardRow r = push(db, right);
    const CardRow l = push(db, left);
    CardDef own = copy_named(db, "Wizard", "TestTrio");
    own.elixir = 9;
    const CardRow o = static_cast<CardRow>(db.cards.size());
    own.deploy_spawn_area = trio_area(o, r, l);
    push(db, own);
    // The same trio with a companion that needs a mechanic the battle does not run.
    const CardRow unrun = push(db, copy_named(db, "Knight", "TestUnrun"));
    CardDef lame = copy_named(db, "Wizard", "TestLameTrio");
    lame.elixir = 9;
    lame.deploy_spawn_area = trio_area(static_cast<CardRow>(db.cards.size()), r, unrun);
    push(db, lame);
    Trio out;
    out.db = std::make_shared<const CardDb>(std::move(db));
    out.cards = card_table_support::summary_unrun(out.db, {unrun}, "a mechanic under test");
    return out;
  }();
  return t;
}

std::unique_ptr<BattleState> battle(Team team, const std::string& card) {
  const Trio& t = trio();
  ResetArgs a = card_table_support::same_decks(*t.db, card_table_support::plain_deck());
  a.elixir_milli = std::vector<std::int64_t>{10000, 10000};
  auto st = try_new(card_table_support::every_row(t.cards), a);
  if (!st) internal_failure("trio test reset refused: " + st.error());
  auto& hand = (*st)->players[side_index(team)].hand;
  hand.assign(kHandSize, kEmptyHandSlot);
  hand[0] = t.row(card);
  hand[1] = t.row("Knight");
  return std::move(*st);
}

// The units of the side made after `first`, in creation order.
std::vector<std::uint32_t> made_since(const BattleState& st, std::uint32_t first) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t s = first; s < st.ents.slot_count(); ++s)
    if (st.ents.alive[s]) out.push_back(s);
  std::sort(out.begin(), out.end(),
            [&](std::uint32_t a, std::uint32_t b) { return st.ents.creation_seq[a] < st.ents.creation_seq[b]; });
  return out;
}

TEST(DeployAreaPlay, ThePlayPaysCyclesAndLeavesTheArea) {
  auto st = battle(Team::Blue, "TestTrio");
  const Trio& t = trio();
  PlayerState& p = st->players[0];
  p.queue = {t.row("Archer")};
  p.refill_ms = 0;
  const std::int64_t mana = p.mana;
  const auto at = st->deploy_slot(Team::Blue, 0, {120000, 200000});
  ASSERT_TRUE(at);
  EXPECT_EQ(*at, (Vec2{117000, 207000}));  // the troop point of the tap
  EXPECT_EQ(p.mana, mana - 9 * st->mana_unit);
  EXPECT_EQ(p.hand[0], t.row("Archer"));
  EXPECT_EQ(p.queue, (std::vector<std::uint16_t>{t.row("TestTrio")}));
  EXPECT_EQ(p.last_played, t.row("TestTrio"));
  // No unit is queued: the area alone goes down, born on the play's tick.
  EXPECT_TRUE(st->spawn_queue.empty());
  ASSERT_EQ(st->spells.size(), 1u);
  EXPECT_EQ(st->spells[0], (Spell{Team::Blue, t.row("TestTrio"), 11, 0, 0, ScheduledMotion{*at, 100, 0}, 0, 0}));
}

TEST(DeployAreaPlay, UnitsComeDownFromTheAreaInOrder) {
  const Trio& t = trio();
  struct Case {
    Team team;
    Vec2 tap;
    Vec2 point;
    std::int32_t right_dx;  // where the +5 companion stands from the point
  };
  // Half a tile per step to the owner's left: the right-hand entry lands 2.5 tiles left of the
  // point for Blue and 2.5 tiles right for Red, who faces the other way.
  for (const Case& c : {Case{Team::Blue, {120000, 200000}, {117000, 207000}, -45000},
                        Case{Team::Red, {200000, 420000}, {207000, 423000}, 45000}}) {
    SCOPED_TRACE(c.team == Team::Blue ? "Blue" : "Red");
    auto st = battle(c.team, "TestTrio");
    const std::uint32_t first = static_cast<std::uint32_t>(st->ents.slot_count());
    const auto at = st->deploy_slot(c.team, 0, c.tap);
    ASSERT_TRUE(at);
    ASSERT_EQ(*at, c.point);
    // 300 ms is six ticks: the actions are due six ticks after the play's tick, its own unit one
    // tick later. The companions wait in the spawn queue for the next tick while the own unit is
    // released on its tick, so all three stand on the board together, companions first.
    for (int i = 0; i < 7; ++i) {
      EXPECT_TRUE(made_since(*st, first).empty()) << i;
      st->tick_once();
    }
    EXPECT_EQ(st->spawn_queue.size(), 2u);
    EXPECT_TRUE(made_since(*st, first).empty());
    st->tick_once();
    const auto made = made_since(*st, first);
    ASSERT_EQ(made.size(), 3u);
    const Vec2 right{c.point.x + c.right_dx, c.point.y};
    const Vec2 left{c.point.x - c.right_dx, c.point.y};
    const std::pair<const char*, Vec2> want[] = {{"TestRight", right}, {"TestLeft", left}, {"TestTrio", c.point}};
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(st->ents.card[made[i]], t.row(want[i].first)) << i;
      EXPECT_EQ(st->ents.team[made[i]], c.team) << i;
      EXPECT_EQ(st->ents.pos[made[i]], want[i].second) << i;
      EXPECT_EQ(st->ents.level[made[i]], 11) << i;
    }
    // The companions take their card's deploy time, one tick longer for the area each comes down
    // through (the countdown has run once); the own unit takes the area's spawn time.
    EXPECT_EQ(st->ents.deploy_ms[made[0]], 1000);
    EXPECT_EQ(st->ents.deploy_ms[made[1]], 1000);
    EXPECT_EQ(st->ents.deploy_ms[made[2]], kOwnDeployMs);
    // The area lives 500 ms, ten ticks, and lays nothing more.
    const auto area_stands = [&] {
      return std::any_of(st->spells.begin(), st->spells.end(), [&](const Spell& s) { return s.card == t.row("TestTrio"); });
    };
    st->tick_once();
    EXPECT_TRUE(area_stands());
    st->tick_once();
    EXPECT_FALSE(area_stands());
    EXPECT_EQ(made_since(*st, first).size(), 3u);
  }
}

TEST(DeployAreaPlay, ADelayedPlayLeavesTheAreaWhenItRuns) {
  auto st = battle(Team::Blue, "TestTrio");
  st->command_delay_ticks[0] = 3;
  ASSERT_TRUE(st->deploy_slot(Team::Blue, 0, {120000, 200000}));
  EXPECT_TRUE(st->spells.empty());
  for (int i = 0; i < 3; ++i) st->tick_once();
  EXPECT_TRUE(st->spells.empty());
  st->tick_once();  // tick 103 runs it at its head
  ASSERT_EQ(st->run_log.size(), 1u);
  EXPECT_TRUE(st->run_log[0].ok);
  ASSERT_EQ(st->spells.size(), 1u);
  const auto& m = std::get<ScheduledMotion>(st->spells[0].motion);
  EXPECT_EQ(m.born, 103u);
  EXPECT_EQ(m.pos, (Vec2{117000, 207000}));
}

TEST(DeployAreaPlay, AnAreaLayingAUnitTheBattleCannotRunIsRefused) {
  auto st = battle(Team::Blue, "TestLameTrio");
  const std::int64_t mana = st->players[0].mana;
  EXPECT_EQ(st->check_deploy(0, 0, 120000, 200000), 12);
  const auto r = st->deploy_slot(Team::Blue, 0, {120000, 200000});
  ASSERT_FALSE(r);
  EXPECT_EQ(debug_text(r.error()),
            "UnsupportedCard(\"TestLameTrio\", \"its TestUnrun: a mechanic under test is not simulated\")");
  EXPECT_TRUE(st->spells.empty());
  EXPECT_EQ(st->players[0].mana, mana);
  EXPECT_EQ(st->players[0].hand[0], trio().row("TestLameTrio"));
}

// The table's trio: its own unit and two companions, each dropped through the companion's own
// area; it plays when the battle runs all three, and is refused with the first that it does not.
TEST(DeployAreaPlay, TheTablesTrio) {
  const Trio& t = trio();
  const CardDef& trio = t.db->card(t.row("TriWizards"));
  ASSERT_TRUE(trio.deploy_spawn_area);
  const auto* area = trio.deploy_spawn_area->shape.get<shape::ScheduledArea>();
  ASSERT_TRUE(area);
  EXPECT_EQ(area->life_ms, 500);
  EXPECT_EQ(area->schedule,
            (std::vector<ScheduledSpawn>{
                {300, t.row("TriWizards"), 0, SpawnOffsetRelative{0, 0}, SpawnVia::OwnSpawn},
                {300, t.row("ElectroWizard"), std::nullopt, SpawnOffsetRelative{5, 0}, SpawnVia::DeployArea},
                {300, t.row("IceWizard"), std::nullopt, SpawnOffsetRelative{-5, 0}, SpawnVia::DeployArea}}));
  EXPECT_EQ(t.db->card(t.row("ElectroWizard")).multiple_targets, 2);

  auto st = battle(Team::Blue, "TriWizards");
  const std::string why = t.cards->unbuilt_within(t.row("TriWizards"));
  const auto r = st->deploy_slot(Team::Blue, 0, {120000, 200000});
  if (why.empty()) {
    EXPECT_TRUE(r) << debug_text(r.error());
    EXPECT_EQ(st->spells.size(), 1u);
  } else {
    ASSERT_FALSE(r);
    EXPECT_EQ(debug_text(r.error()), "UnsupportedCard(\"TriWizards\", \"" + why + " is not simulated\")");
  }
}

}  // namespace deploy_area_play_test
}  // namespace kobrant
