// The compiled-in card table held against the loader: the figures the battle relies on are the
// table's.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "card/card_db.hpp"
#include "card/level.hpp"

namespace kobrant {
namespace {

TEST(CarddbShippedTable, Figures) {
  auto db = CardDb::load();
  ASSERT_TRUE(db) << db.error();
  // The table's own rarity section, which every load of it uses.
  struct Rarity {
    const char* name;
    std::int32_t level_count;
    std::int32_t relative_level;
  };
  const Rarity rarities[] = {{"Champion", 6, 10}, {"Common", 16, 0}, {"Epic", 11, 5},
                             {"Experimental", 8, 8}, {"Legendary", 8, 8}, {"Rare", 14, 2}};
  ASSERT_EQ(db->rarities.size(), std::size(rarities));
  for (std::size_t i = 0; i < std::size(rarities); ++i) {
    EXPECT_EQ(db->rarities[i].name, rarities[i].name);
    EXPECT_EQ(db->rarities[i].level_count, rarities[i].level_count) << rarities[i].name;
    EXPECT_EQ(db->rarities[i].relative_level, rarities[i].relative_level) << rarities[i].name;
  }
  // Every card has a multiplier at every level of its rarity: a short table of its own would
  // refuse a level the rarity allows.
  for (CardRow row = 0; row < db->cards.size(); ++row) {
    const CardDef& card = db->card(row);
    const auto rarity = std::find_if(db->rarities.begin(), db->rarities.end(),
                                     [&](const RarityRow& r) { return r.name == card.rarity; });
    ASSERT_NE(rarity, db->rarities.end()) << card.name;
    for (std::int32_t local = 1; local <= rarity->level_count; ++local) {
      const auto m = level_multiplier(*db, row, rarity->relative_level + local);
      EXPECT_TRUE(m) << card.name << " at local level " << local << ": " << (m ? std::string() : m.error());
    }
  }
  // The clone and mirror constants.
  EXPECT_EQ(db->globals.clone_numbers[0], 0);
  EXPECT_EQ(db->globals.clone_numbers[1], 0);
  EXPECT_EQ(db->globals.clone_flags[5], false);  // CLONE_RESET_TARGET
  EXPECT_EQ(db->globals.clone_flags[6], false);  // CLONE_RESET_CHARGE
  // IceWizard comes down through its cold area, the area whose own deploy it is.
  const CardDef& ice = db->card(*db->find("IceWizard"));
  ASSERT_TRUE(ice.deploy_area_effect);
  EXPECT_TRUE(ice.deploy_area_effect->shape.get<shape::AreaEffect>());
}

}  // namespace
}  // namespace kobrant
