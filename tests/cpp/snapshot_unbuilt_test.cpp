// A loaded battle is refused where any saved field names a card that does not play whole, as reset
// refuses one: the hand, the queue, the board, the spawn queue, a waiting command, a deck. The
// refused rows are made up and marked unrun in the battle's summary, so the test does not hang
// on which mechanics the battle runs today.
#include <gtest/gtest.h>

#include <functional>

#include "card_table_support.hpp"
#include "snapshot/snapshot_unbuilt.hpp"
#include "state/battle_state.hpp"

namespace kobrant {
namespace snapshot_unbuilt_test {

using card_table_support::copy_named;
using card_table_support::push;

constexpr const char* kWhy = "a mechanic under test";

struct Fixture {
  std::shared_ptr<const CardDb> db;
  std::shared_ptr<const CoreCards> cards;
  CardRow unrun = 0;
  CardRow carrier = 0;
};

const Fixture& fixture() {
  static const Fixture f = [] {
    auto loaded = CardDb::load();
    if (!loaded) internal_failure(loaded.error());
    CardDb db = std::move(*loaded);
    Fixture out;
    out.unrun = push(db, copy_named(db, "Musketeer", "TestUnrun"));
    // A Knight that leaves the unrun unit at its death: refused through what it puts down.
    CardDef carrier = copy_named(db, "Knight", "TestCarrier");
    carrier.death_spawn = DeathSpawnDef{out.unrun};
    out.carrier = push(db, carrier);
    out.db = std::make_shared<const CardDb>(std::move(db));
    out.cards = card_table_support::summary_unrun(out.db, {out.unrun}, kWhy);
    return out;
  }();
  return f;
}

// A battle with a Knight on the board, every card of it one the battle runs.
std::unique_ptr<BattleState> board() {
  const Fixture& f = fixture();
  ResetArgs a = card_table_support::same_decks(*f.db, card_table_support::plain_deck());
  a.spawns = {{0, card_table_support::row_named(*f.db, "Knight"), 162000, 150000, -1}};
  auto st = try_new(card_table_support::every_row(f.cards), a);
  if (!st) internal_failure("snapshot unbuilt test reset refused: " + st.error());
  return std::move(*st);
}

struct Case {
  const char* field;
  std::function<void(BattleState&, CardRow)> spoil;
};

const Case kCases[] = {
    {"players.hand", [](BattleState& st, CardRow r) { st.players[0].hand[1] = r; }},
    {"players.queue", [](BattleState& st, CardRow r) { st.players[1].queue[0] = r; }},
    {"ents.card", [](BattleState& st, CardRow r) { st.ents.card[6] = r; }},
    {"spawn_queue.card",
     [](BattleState& st, CardRow r) { st.spawn_queue.push_back(PendingSpawn{Team::Red, r, 11, {160000, 400000}}); }},
    {"commands.kind.card",
     [](BattleState& st, CardRow r) {
       st.commands.push_back(PendingCommand{Team::Blue, st.tick, st.tick + 5, 4, DeployCommand{r, {160000, 150000}}});
     }},
    {"decks[1]", [](BattleState& st, CardRow r) { st.decks[1][2] = fixture().db->card(r).name; }},
};

TEST(SnapshotUnbuilt, ACardThatDoesNotPlayWholeIsRefusedWhereverTheBattleHoldsIt) {
  const Fixture& f = fixture();
  const auto base = board();
  ASSERT_EQ(f.db->card(base->ents.card[6]).name, "Knight");
  ASSERT_TRUE(check_snapshot_unbuilt(*base));
  const std::string carried = std::string("its TestUnrun: ") + kWhy;
  for (const Case& c : kCases) {
    for (const auto& [row, why] : {std::pair{f.unrun, std::string(kWhy)}, std::pair{f.carrier, carried}}) {
      BattleState st = *base;
      c.spoil(st, row);
      const auto r = check_snapshot_unbuilt(st);
      ASSERT_FALSE(r) << c.field;
      EXPECT_EQ(r.error(), "snapshot: " + std::string(c.field) + ": " + f.db->card(row).name + ": " + why +
                               " is not simulated");
    }
  }
}

}  // namespace snapshot_unbuilt_test
}  // namespace kobrant
