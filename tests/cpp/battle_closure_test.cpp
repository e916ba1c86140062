// A card plays whole: every unit it can put down, however deep, is judged with it at the deck,
// at a setup spawn and at the play, on made-up cards that reach a unit the battle cannot run. That
// unit is made up too and marked unrun, whatever mechanics the battle runs today.
#include <gtest/gtest.h>

#include "card/unit_links.hpp"
#include "card_table_support.hpp"
#include "deploy/deploy_error.hpp"
#include "state/battle_state.hpp"

namespace kobrant {
namespace battle_closure_test {

using card_table_support::copy_named;
using card_table_support::push;

constexpr const char* kUnrunWhy = "a mechanic under test";
constexpr const char* kUnrun = "its TestUnrun: a mechanic under test";

struct Links {
  std::shared_ptr<const CardDb> db;
  std::shared_ptr<const CoreCards> cards;
  CardRow row(const std::string& name) const { return card_table_support::row_named(*db, name); }
};

const Links& links() {
  static const Links t = [] {
    auto loaded = CardDb::load();
    if (!loaded) internal_failure(loaded.error());
    CardDb db = std::move(*loaded);
    const CardRow unrun = push(db, copy_named(db, "Musketeer", "TestUnrun"));
    const auto next = [&] { return static_cast<CardRow>(db.cards.size()); };
    // A Knight that leaves `unit` at death; a Cannon that also spawns `spawns` every 5 s.
    const auto dies_into = [&](const char* name, CardRow unit, std::optional<CardRow> spawns = std::nullopt) {
      CardDef c = copy_named(db, spawns ? "Cannon" : "Knight", name);
      c.death_spawn = DeathSpawnDef{unit};
      if (spawns) {
        c.spawner = SpawnerDef{*spawns};
        c.spawner->interval_ms = 5000;
      }
      return push(db, c);
    };
    CardDef hut = copy_named(db, "Cannon", "TestHut");
    hut.spawner = SpawnerDef{unrun};
    hut.spawner->interval_ms = 5000;
    const CardRow hut_row = push(db, hut);
    dies_into("TestDies", unrun);
    CardDef turns = copy_named(db, "Knight", "TestTurns");
    turns.transform_at_hp = TransformDef{50, unrun};
    push(db, turns);
    // Two links down: a death spawn of the hut that spawns the refused unit.
    dies_into("TestDeep", hut_row);
    // A cycle of death spawns that reaches only units the battle runs, and one that also
    // reaches the refused unit from its far side.
    const CardRow a_row = dies_into("TestCycleA", static_cast<CardRow>(next() + 1));
    dies_into("TestCycleB", a_row);
    const CardRow c_row = dies_into("TestLoopC", static_cast<CardRow>(next() + 1));
    dies_into("TestLoopD", c_row, unrun);
    dies_into("TestPlain", *db.find("Skeleton"));

    Links out;
    out.db = std::make_shared<const CardDb>(std::move(db));
    out.cards = card_table_support::summary_unrun(out.db, {unrun}, kUnrunWhy);
    return out;
  }();
  return t;
}

struct Case {
  const char* card;
  const char* why;  // empty: the card plays whole
};

const Case kCases[] = {
    {"TestHut", kUnrun},  {"TestDies", kUnrun},  {"TestTurns", kUnrun}, {"TestDeep", kUnrun},
    {"TestCycleA", ""},   {"TestLoopC", kUnrun}, {"TestLoopD", kUnrun}, {"TestPlain", ""},
};

ResetArgs deck_with(const std::string& card) {
  std::vector<std::string> deck = card_table_support::plain_deck();
  deck[1] = card;
  return card_table_support::same_decks(*links().db, deck);
}

TEST(BattleClosure, ADeckCardIsJudgedWithEveryUnitItPutsDown) {
  const Links& t = links();
  for (const Case& c : kCases) {
    auto st = try_new(card_table_support::every_row(t.cards), deck_with(c.card));
    if (*c.why == 0) {
      EXPECT_TRUE(st) << c.card << ": " << st.error();
    } else {
      ASSERT_FALSE(st) << c.card;
      EXPECT_EQ(st.error(), std::string(c.card) + ": " + c.why + " is not simulated");
    }
  }
}

TEST(BattleClosure, ASetupSpawnIsJudgedWithEveryUnitItPutsDown) {
  const Links& t = links();
  for (const Case& c : kCases) {
    ResetArgs a = card_table_support::same_decks(*t.db, card_table_support::plain_deck());
    a.spawns = {{0, t.row(c.card), 90000, 100000, -1}};
    auto st = try_new(card_table_support::every_row(t.cards), a);
    if (*c.why == 0) {
      EXPECT_TRUE(st) << c.card << ": " << st.error();
    } else {
      ASSERT_FALSE(st) << c.card;
      EXPECT_EQ(st.error(), "spawn " + std::string(c.card) + " at (90000, 100000): UnsupportedCard(\"" + c.card +
                                "\", \"" + c.why + " is not simulated\")");
    }
  }
}

// A hand may hold a card the deck check never saw (a hand set by a test, as a snapshot could);
// the play judges it whole too, and refuses it before it pays.
TEST(BattleClosure, APlayIsJudgedWithEveryUnitItPutsDown) {
  const Links& t = links();
  for (const Case& c : kCases) {
    ResetArgs a = card_table_support::same_decks(*t.db, card_table_support::plain_deck());
    a.elixir_milli = std::vector<std::int64_t>{10000, 10000};
    auto st = try_new(card_table_support::every_row(t.cards), a);
    ASSERT_TRUE(st) << st.error();
    BattleState& b = **st;
    b.players[0].hand[0] = t.row(c.card);
    const std::int64_t mana = b.players[0].mana;
    const auto r = b.deploy_slot(Team::Blue, 0, {90000, 100000});
    if (*c.why == 0) {
      EXPECT_TRUE(r) << c.card << ": " << debug_text(r.error());
    } else {
      ASSERT_FALSE(r) << c.card;
      EXPECT_EQ(debug_text(r.error()),
                "UnsupportedCard(\"" + std::string(c.card) + "\", \"" + c.why + " is not simulated\")");
      EXPECT_EQ(b.players[0].mana, mana) << c.card;
    }
  }
}

// The rows a card puts down: each once, first met first, a cycle closed at the row it started.
TEST(BattleClosure, RowsPutDownWalkDepthFirstAndEndCycles) {
  const Links& t = links();
  const CardDb& db = *t.db;
  EXPECT_EQ(rows_put_down(db, t.row("TestDeep")), (std::vector<CardRow>{t.row("TestHut"), t.row("TestUnrun")}));
  EXPECT_EQ(rows_put_down(db, t.row("TestCycleA")), (std::vector<CardRow>{t.row("TestCycleB")}));
  EXPECT_EQ(rows_put_down(db, t.row("TestLoopC")), (std::vector<CardRow>{t.row("TestLoopD"), t.row("TestUnrun")}));
  // The trio lays itself through its own area: the walk does not come back to it.
  const auto trio = rows_put_down(db, t.row("TriWizards"));
  EXPECT_EQ(std::count(trio.begin(), trio.end(), t.row("TriWizards")), 0);
  EXPECT_NE(std::find(trio.begin(), trio.end(), t.row("IceWizard")), trio.end());
  EXPECT_TRUE(rows_put_down(db, t.row("Knight")).empty());
}

}  // namespace battle_closure_test
}  // namespace kobrant
