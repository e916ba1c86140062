// The battle core over the embedded card table.
#include <gtest/gtest.h>

#include "card/card_db.hpp"
#include "state/reset.hpp"

namespace kobrant {
namespace {

struct Embedded {
  std::shared_ptr<const CoreCards> cards;
  ResetObject obj;
};

const Embedded& embedded_battle() {
  static const Embedded e = [] {
    auto db = CardDb::load();
    if (!db) internal_failure("embedded card table: " + db.error());
    Embedded out;
    out.cards = core_cards_of(std::make_shared<const CardDb>(std::move(*db)));
    out.obj.cards = out.cards;
    for (std::uint16_t r = 0; r < out.cards->cards.size(); ++r) out.obj.catalogue.push_back(r);
    return out;
  }();
  return e;
}

std::int64_t id_of(const char* name) { return *embedded_battle().cards->row_of(name); }

ResetArgs deck_args(std::vector<const char*> names) {
  ResetArgs a;
  a.seed = 7;
  a.shuffle = 1;
  for (int t = 0; t < 2; ++t) {
    a.decks.emplace_back();
    for (const char* n : names) a.decks.back().push_back(id_of(n));
  }
  return a;
}

TEST(BattleCardDb, IdleBattleRunsToTheExactDraw) {
  const auto& e = embedded_battle();
  auto st = try_new(e.obj, deck_args({"Knight", "Goblins", "Valkyrie", "MiniPekka"}));
  ASSERT_TRUE(st) << st.error();
  BattleState& b = **st;
  ASSERT_EQ(b.ents.slot_count(), 6u);
  for (std::uint32_t s = 0; s < 6; ++s) {
    const std::string& want = s == 0 || s == 3 ? "KingTower" : "PrincessTower";
    EXPECT_EQ(e.cards->card(b.ents.card[s]).name, want);
    EXPECT_GT(b.ents.hp[s], e.cards->card(b.ents.card[s]).hitpoints);  // level 11 on the compound ladder
  }
  EXPECT_EQ(b.ents.hp[1], b.ents.hp[2]);
  EXPECT_EQ(b.ents.hp[0], b.ents.hp[3]);
  while (!decided(b.outcome)) b.tick_once();
  EXPECT_EQ(b.outcome, Outcome::Draw);
  EXPECT_EQ(b.tick, 6148u);
}

TEST(BattleCardDb, CardsWithMechanicsNotYetRunAreRefused) {
  const auto& e = embedded_battle();
  for (const char* name : {"BombTower", "Tesla"}) {
    ASSERT_TRUE(e.cards->row_of(name)) << name;
    auto r = try_new(e.obj, deck_args({"Knight", name}));
    ASSERT_FALSE(r) << name;
    EXPECT_NE(r.error().find(" is not simulated"), std::string::npos) << r.error();
    EXPECT_EQ(r.error().rfind(name, 0), 0u) << r.error();
  }
}

}  // namespace
}  // namespace kobrant

namespace kobrant {
namespace {

TEST(BattleCardDb, CardValueOverridesReachTheBoard) {
  const auto& e = embedded_battle();
  Calib c = shipped_calib_clone();
  c.card_values = CardValues::Client16402;
  c.card_values_table = e.cards->db->version;
  c.card_value_overrides = {CardValue{"Knight", CardValueColumn::Hitpoints, 1000}};
  ResetObject obj = e.obj;
  obj.own_calib = &c;
  obj.card_level = 1;
  ResetArgs a = deck_args({"Knight", "Goblins"});
  a.spawns = {{0, id_of("Knight"), 90000, 100000, -1}};
  auto st = try_new(obj, a);
  ASSERT_TRUE(st) << st.error();
  EXPECT_EQ((*st)->ents.hp[6], 1000);
  EXPECT_NE((*st)->cards, e.cards);
  c.card_value_overrides = {CardValue{"Nobody", CardValueColumn::Hitpoints, 1000}};
  EXPECT_EQ(try_new(obj, a).error(), "cards.CLIENT16402_VALUES Nobody.Hitpoints: no card of that name is loaded");
}

}  // namespace
}  // namespace kobrant
