// The live units' row marks, kept from call to call, against a plain walk over the slots after
// each change a battle makes to its units: one put down, one removed, a row changed in place, a
// slot reused and another card table.
#include <gtest/gtest.h>

#include "combat/hero_attack.hpp"
#include "combat/row_marks.hpp"
#include "combat_support.hpp"

namespace kobrant {
namespace row_marks_test {

using combat_test::Board;

std::uint16_t plain_marks(const BattleState& st) {
  const CardDb& db = *st.combat_db();
  std::uint16_t marks = 0;
  for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s) {
    if (!st.ents.alive[s]) continue;
    const CardDef& def = db.card(st.ents.card[s]);
    if (def.enchant) marks |= row_marks::kEnchant;
    if (def.idle_buff) marks |= row_marks::kIdleBuff;
    if (def.evo && def.evo->barrel) marks |= row_marks::kBarrel;
    if (def.transform_at_hp) marks |= row_marks::kTransform;
    if (def.hide) marks |= row_marks::kHide;
    if (st.ents.card[s] >= first_hero_form_row(db)) marks |= row_marks::kHeroForm;
    if (def.charge) marks |= row_marks::kCharge;
    const CoreCard& core = st.cards->card(st.ents.card[s]);
    if (def.spawner || def.life_state || core.spawner || core.life_state_action_delay_ms) marks |= row_marks::kSpawns;
    if (core.attach_on_arc) marks |= row_marks::kArcMount;
    if (def.mana && def.mana->collect) marks |= row_marks::kManaCollect;
  }
  return marks;
}

// One mechanic a row: Archer idles, Musketeer changes at half its hitpoints, Valkyrie hides,
// MiniPekka enchants, Bowler drops a barrel, Giant charges.
Board marked_board() {
  Board b = combat_test::board([](CardDb& db) {
    combat_test::card(db, "Archer").idle_buff = IdleBuffDef{};
    combat_test::card(db, "Musketeer").transform_at_hp = TransformDef{50, *db.find("Knight"), false, 0};
    combat_test::card(db, "Valkyrie").hide = HideDef{};
    combat_test::card(db, "MiniPekka").enchant = EnchantDef{};
    auto& bowler = combat_test::card(db, "Bowler");
    if (!bowler.evo) bowler.evo = EvoDef{};
    bowler.evo->barrel = BarrelDef{};
    combat_test::card(db, "Giant").charge = ChargeDef{};
  });
  b.clear_towers();
  return b;
}

TEST(RowMarks, FollowEveryChangeToTheLiveUnitsRows) {
  Board b = marked_board();
  BattleState& st = *b.st;
  const auto check = [&](const char* step) {
    EXPECT_EQ(live_row_marks(st), plain_marks(st)) << step;
    // Asked again with nothing changed, the kept answer stands.
    EXPECT_EQ(live_row_marks(st), plain_marks(st)) << step << ", again";
  };
  check("an empty board");
  const EntityId knight = b.put(Team::Blue, "Knight", {100000, 200000});
  check("a plain unit");
  const EntityId archer = b.put(Team::Red, "Archer", {120000, 200000});
  check("an idling unit");
  EXPECT_EQ(live_row_marks(st), row_marks::kIdleBuff);
  const EntityId musk = b.put(Team::Blue, "Musketeer", {140000, 200000});
  check("a changing unit");
  st.ents.remove(archer);
  check("the idling unit removed");
  EXPECT_EQ(live_row_marks(st) & row_marks::kIdleBuff, 0);
  // A row changed in place, as a transform does, forgets the reading.
  st.ents.card[knight.index] = b.row("Valkyrie");
  forget_row_marks(st);
  check("a row changed to a hiding one");
  st.ents.card[musk.index] = b.row("Knight");
  forget_row_marks(st);
  check("the changing row changed to a plain one");
  st.rebind_unit(musk.index, b.row("Archer"), false);
  check("a transform into an idling row");
  EXPECT_NE(live_row_marks(st) & row_marks::kIdleBuff, 0);
  st.rebind_unit(musk.index, b.row("Knight"), false);
  check("a transform back into a plain row");
  // The freed slot taken by another card.
  b.put(Team::Red, "MiniPekka", {160000, 200000});
  check("a freed slot reused by an enchanter");
  b.put(Team::Red, "Bowler", {180000, 200000});
  check("a barrel carrier");
  st.ents.card[knight.index] = static_cast<std::uint16_t>(first_hero_form_row(*b.db) < b.db->cards.size()
                                                               ? first_hero_form_row(*b.db)
                                                               : st.ents.card[knight.index]);
  forget_row_marks(st);
  check("a hero form's row");
  const EntityId giant = b.put(Team::Blue, "Giant", {100000, 230000});
  check("a charger");
  EXPECT_NE(live_row_marks(st) & row_marks::kCharge, 0);
  st.ents.remove(giant);
  check("the charger removed");
  EXPECT_EQ(live_row_marks(st) & row_marks::kCharge, 0);
  const EntityId tomb = b.put(Team::Red, "Tombstone", {120000, 230000});
  check("a spawner");
  EXPECT_NE(live_row_marks(st) & row_marks::kSpawns, 0);
  st.ents.remove(tomb);
  b.put(Team::Blue, "Elixir Collector", {140000, 230000});
  check("a collector in the spawner's slot");
  EXPECT_EQ(live_row_marks(st) & (row_marks::kSpawns | row_marks::kManaCollect), row_marks::kManaCollect);
  // A mount that lays its riders on an arc, as the battle's row summary says.
  auto arcs = std::make_shared<CoreCards>(*st.cards);
  arcs->cards[b.row("Archer")].attach_on_arc = true;
  st.cards = arcs;
  b.put(Team::Red, "Archer", {160000, 230000});
  check("an arc mount");
  EXPECT_NE(live_row_marks(st) & row_marks::kArcMount, 0);
  // Another card table: the marks are read from it, though no slot changed.
  Board plain = combat_test::board();
  auto cards = std::make_shared<CoreCards>(*st.cards);
  cards->db = plain.db;
  st.cards = cards;
  check("the plain card table");
}

}  // namespace row_marks_test
}  // namespace kobrant
