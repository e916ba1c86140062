// The battle core over the embedded card table.
#include <gtest/gtest.h>

#include "card/card_db.hpp"
#include "state/reset.hpp"

namespace kobrant {
namespace battle_carddb_test {

// The embedded card set and a reset object that shares it, with every row in its catalogue.
struct Embedded {
  std::shared_ptr<const CoreCards> cards;
  ResetObject obj;
};

// Loaded once per process; a load failure aborts through internal_failure instead of failing a
// single test.
const Embedded& embedded_battle() {
  static const Embedded e = [] {
    auto db = CardDb::load();
    if (!db) internal_failure("embedded card table: " + db.error());
    Embedded out;
    out.cards = core_cards_of(std::make_shared<const CardDb>(std::move(*db)));
    out.obj.cards = out.cards;
    // Rows go in in order, so catalogue position k holds row k.
    for (std::uint16_t r = 0; r < out.cards->cards.size(); ++r) out.obj.catalogue.push_back(r);
    return out;
  }();
  return e;
}

std::int64_t id_of(const char* name) { return *embedded_battle().cards->row_of(name); }

// Both teams get the same deck under a fixed seed, so runs repeat exactly.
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
  // Only the six towers exist before anyone plays: kings in slots 0 and 3 and princess towers in
  // the others.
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
  // Every card of the table the battle cannot run whole is refused at the deck, by its name.
  const auto& e = embedded_battle();
  for (std::uint16_t row = 0; row < e.cards->cards.size(); ++row) {
    // An empty string means the card runs whole; otherwise it holds the reason, and the deck must
    // then be refused.
    const std::string why = e.cards->unbuilt_within(row);
    if (why.empty()) continue;
    const std::string name = e.cards->card(row).name;
    auto r = try_new(e.obj, deck_args({"Knight", name.c_str()}));
    ASSERT_FALSE(r) << name;
    EXPECT_NE(r.error().find(" is not simulated"), std::string::npos) << r.error();
    // rfind from position 0 matches only at the start, so the message must begin with the card's
    // name.
    EXPECT_EQ(r.error().rfind(name, 0), 0u) << r.error();
  }
}

}  // namespace
}  // namespace kobrant

namespace kobrant {
namespace battle_carddb_test {

TEST(BattleCardDb, CardValueOverridesReachTheBoard) {
  const auto& e = embedded_battle();
  // c names the loaded table's version, and Knight's hitpoints are overridden to 1000 at card
  // level 1.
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
  // Slot 6 holds the first unit after the six towers; the override landed on it, and the state
  // carries a card set of its own instead of the shared one.
  EXPECT_EQ((*st)->ents.hp[6], 1000);
  EXPECT_NE((*st)->cards, e.cards);
  c.card_value_overrides = {CardValue{"Nobody", CardValueColumn::Hitpoints, 1000}};
  // An override that names no loaded card makes the reset fail, and the message names the table,
  // the card and the column.
  EXPECT_EQ(try_new(obj, a).error(), "cards.CLIENT16402_VALUES Nobody.Hitpoints: no card of that name is loaded");
}

}  // namespace
}  // namespace kobrant

namespace kobrant {
namespace battle_carddb_test {

// A deck that marks a card evolved or a hero is told why the table refused that form.
TEST(BattleCardDb, RefusedFormsAreQuotedAtReset) {
  const std::string tower = R"("kind":"building","rarity":"Common","hitpoints":9,"hit_speed_ms":1,"range_milli":1,)"
                            R"("collision_radius_milli":1,"projectile":{"speed":1})";
  const std::string troop = R"("kind":"troop","rarity":"Common","hitpoints":9,"hit_speed_ms":1,"range_milli":1,)"
                            R"("collision_radius_milli":1)";
  // A hand-made table of three troops, the two towers, three evolution rows the loader refuses and
  // a hero form it refuses too.
  auto db = CardDb::load_text(
      R"({"cards":[{"name":"Knight",)" + troop + R"(},{"name":"Archer",)" + troop + R"(},{"name":"Giant",)" + troop +
      R"(}],"towers":[{"name":"KingTower","no_deploy_size_tiles":[18,16],)" + tower +
      R"(},{"name":"PrincessTower","no_deploy_size_tiles":[11,21],)" + tower + R"(}],)"
      R"("evolutions":[{"name":"Knight_evo","form_of":"Knight","kind":"troop","evo_axe":{}},{"name":"Knight_evo2","form_of":"Knight","kind":"troop"},)"
      R"({"name":"Lost","form_of":5}],"hero_forms":[{"name":"Archer_hero"}]})");
  ASSERT_TRUE(db) << db.error();
  ASSERT_EQ(db->refused_evolutions.size(), 3u);
  ResetObject obj;
  obj.cards = core_cards_of(std::make_shared<const CardDb>(std::move(*db)));
  for (std::uint16_t r = 0; r < obj.cards->cards.size(); ++r) obj.catalogue.push_back(r);
  struct Case {
    const char* card;
    std::uint8_t form;
    std::string message;
  };
  // Per the messages, form 1 asks for an evolution and form 2 for a hero form; Giant has no
  // refused row to quote, and Knight has no hero form at all.
  const Case cases[] = {
      // The first refused row of the card speaks.
      {"Knight", 1, "Knight has no evolution that loads (refused: the evolution block evo_axe is not simulated)"},
      {"Giant", 1, "Giant has no evolution that loads"},
      {"Archer", 2, "Archer has no loadable hero form: " + obj.cards->db->refused_hero_forms.at(0).second},
      {"Knight", 2, "Knight has no loadable hero form: the table carries none"},
  };
  for (const Case& c : cases) {
    ResetArgs a;
    a.seed = 1;
    // One card for team 0 and an empty deck for team 1; the forms list parallels the decks.
    a.decks = {{*obj.cards->row_of(c.card)}, {}};
    a.forms = std::vector<std::vector<std::uint8_t>>{{c.form}, {}};
    auto r = try_new(obj, a);
    ASSERT_FALSE(r) << c.card;
    EXPECT_EQ(r.error(), c.message);
  }
}

}  // namespace
}  // namespace kobrant
