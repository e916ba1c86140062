/*
 * Tests the level rules of the card database. level_table_of reads a card's level_scaling block,
 * and level_multiplier gives a card's percent at a level from its own table or its rarity's
 * ladder. unit_level, release_level and summon_level map a card's level onto the units it puts
 * down, and check_levels walks those units. Results are compared against exact percents, levels
 * and error texts.
 */
#include <gtest/gtest.h>

#include <string>

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "card/level_scaling.hpp"
#include "json/value.hpp"

namespace kobrant {
namespace carddb_level_test {

// Parses the text and passes a pointer to it; level_table_of also takes nullptr for an absent
// block.
std::expected<LevelScaling, std::string> scaling(const char* text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v) << text;
  return level_table_of(&*v);
}

// object_rarity_local_1 needs a base_level of at least 1 and keeps a ladder only if one is given
// and nonempty; card_rarity_local_1 and the bare array form set no base.
TEST(CarddbLevel, ScalingBlocks) {
  EXPECT_FALSE(level_table_of(nullptr)->level_base);
  EXPECT_FALSE(scaling("null")->level_table);
  auto own = scaling(R"({"reading":"object_rarity_local_1","base_level":1,"multiplier_percent_by_level":[100,110],"rarity":"Common"})");
  ASSERT_TRUE(own);
  EXPECT_EQ(own->level_base, 1);
  EXPECT_EQ(own->level_table, (std::vector<std::int32_t>{100, 110}));
  auto ladder = scaling(R"({"reading":"object_rarity_local_1","base_level":1})");
  ASSERT_TRUE(ladder);
  EXPECT_EQ(ladder->level_base, 1);
  EXPECT_FALSE(ladder->level_table);
  auto card = scaling(R"({"reading":"card_rarity_local_1","base_level":5,"multiplier_percent_by_level":[100]})");
  ASSERT_TRUE(card);
  EXPECT_FALSE(card->level_base);
  auto arr = scaling(R"([[100,120],3])");
  ASSERT_TRUE(arr);
  EXPECT_FALSE(arr->level_base);  // no reading: the card's rarity from its local level 1

  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {R"({"reading":"object_rarity_local_1"})", "level_scaling: object_rarity_local_1 without a base_level >= 1"},
      {R"({"reading":"object_rarity_local_1","base_level":0})",
       "level_scaling: object_rarity_local_1 without a base_level >= 1"},
      {R"({"reading":"object_rarity_local_1","base_level":1,"multiplier_percent_by_level":[]})",
       "level_scaling: an empty ladder"},
      {R"({"reading":"unified"})",
       "level_scaling reading \"unified\" is not implemented (candidates: [\"object_rarity_local_1\", \"card_rarity_local_1\"])"},
  };
  for (const auto& c : cases) {
    auto r = scaling(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error(), c.error);
  }
  // A four-element array is refused with the level_scaling prefix.
  auto bad = scaling(R"([[100],1,"card_rarity_local_1",4])");
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().starts_with("level_scaling: ")) << bad.error();
}

// A small database: rarities of the card table, a few cards linked by their units.
struct Fixture {
  CardDb db;
  CardRow add(const std::string& name, const std::string& rarity) {
    CardDef c;
    c.name = name;
    c.unit_name = name;
    c.rarity = rarity;
    return *CardDb::push_card(db, std::move(c), std::nullopt);
  }
  // Each rarity row holds a ladder, the count of valid local levels and the offset subtracted from
  // a level to get the local one. Legendary level 11 is local 3 under offset 8, while Common level
  // 17 stays local 17.
  Fixture() {
    db.rarities = {
        RarityRow{"Common", {110, 121, 133, 146, 160, 176, 193, 212, 233, 256, 281, 309, 339, 372, 409}, 16, 0},
        RarityRow{"Legendary", {110, 121, 133, 146, 160, 176, 193}, 8, 8},
        RarityRow{"Rare", {110, 121, 133, 146, 160}, 14, 2},
    };
  }
};

// Local level 1 reads 100 and local level k reads ladder entry k − 2, so Common 11 gives entry 9,
// 256, and 16 gives entry 14, 409. A card's own table is read at level minus base instead. The
// rarity range is still checked, so Legendary 8 is refused even with a table.
TEST(CarddbLevel, Multipliers) {
  Fixture f;
  const CardRow a = f.add("A", "Common");
  const CardRow own = f.add("Own", "Common");
  f.db.card_mut(own).level_table = std::vector<std::int32_t>{90, 95, 99};
  f.db.card_mut(own).level_base = 2;
  const CardRow legend = f.add("L", "Legendary");
  f.db.card_mut(legend).level_base = 1;
  f.db.card_mut(legend).level_table = std::vector<std::int32_t>{100, 110, 121, 133, 146, 160, 176, 193, 212, 233, 256};
  const CardRow stray = f.add("S", "Mythic");
  // A base below its rarity's first level reads the ladder from there; past its end is refused.
  const CardRow early = f.add("E", "Legendary");
  f.db.card_mut(early).level_base = 1;

  struct Case {
    CardRow card;
    std::int32_t level;
    std::int32_t percent;  // when error is null
    const char* error;
  };
  const Case cases[] = {
      {a, 1, 100, nullptr},
      {a, 11, 256, nullptr},
      {a, 16, 409, nullptr},
      {a, 17, 0, "A (Common) has no level 17 (local 17, valid 1..=16)"},
      {a, 0, 0, "A (Common) has no level 0 (local 0, valid 1..=16)"},
      {own, 2, 90, nullptr},  // its own table at its base reads entry 0, not 100
      {own, 4, 99, nullptr},
      {own, 5, 0, "Own: multiplier table too short for level 5 (base 2)"},
      {own, 1, 0, "Own: level 1 is below its base level 2"},
      {legend, 11, 256, nullptr},
      {legend, 8, 0, "L (Legendary) has no level 8 (local 0, valid 1..=8)"},
      {stray, 1, 0, "S: unknown rarity"},
      {early, 9, 0, "E: multiplier table too short for level 9 (base 1)"},
  };
  for (const auto& c : cases) {
    auto m = level_multiplier(f.db, c.card, c.level);
    if (c.error) {
      ASSERT_FALSE(m) << c.error;
      EXPECT_EQ(m.error(), c.error);
    } else {
      ASSERT_TRUE(m) << m.error();
      EXPECT_EQ(*m, c.percent) << f.db.card(c.card).name << " " << c.level;
    }
  }
  // A row that is not in the database throws InternalError instead of returning an error.
  EXPECT_THROW((void)level_multiplier(f.db, 99, 1), InternalError);
}

// Legendary 11 is local 3. The unit's level adds the extra value and the unit rarity's offset,
// giving 3 + 0 + 0 = 3 for a Common and 3 + 1 + 2 = 6 for a Rare. With no extra value, the card's
// level 11 passes through.
TEST(CarddbLevel, UnitLevels) {
  Fixture f;
  const CardRow legend = f.add("L", "Legendary");
  const CardRow unit = f.add("U", "Common");
  EXPECT_EQ(unit_level(f.db, legend, unit, 0, 11), 3);
  // A unit of another rarity counts from its own first level.
  EXPECT_EQ(unit_level(f.db, legend, f.add("R", "Rare"), 1, 11), 6);
  EXPECT_EQ(unit_level(f.db, legend, unit, std::nullopt, 11), 11);
  auto unresolved = unit_level(f.db, legend, kUnresolved, std::nullopt, 11);
  ASSERT_FALSE(unresolved);
  EXPECT_EQ(unresolved.error(), "L: spawned unit unresolved (the card was rejected after its push)");
  // L has no spell, so both the release and the summon lookups are refused.
  auto none = release_level(f.db, legend, 11);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "L releases no units");
  EXPECT_EQ(summon_level(f.db, legend, 11).error(), "L summons no unit");

  const CardRow spell = f.add("Spell", "Common");
  // A projectile spell's spawned unit is released at 7 from card level 5, while a summoned unit
  // keeps level 5.
  f.db.card_mut(spell).spell = SpellDef{shape::Projectile{600, std::nullopt, 1, 0, SpawnDef{unit, 1, std::nullopt, 2}}};
  EXPECT_EQ(release_level(f.db, spell, 5), 7);
  const CardRow summon = f.add("Summoner", "Common");
  f.db.card_mut(summon).spell = SpellDef{shape::Summon{unit, 3}};
  EXPECT_EQ(summon_level(f.db, summon, 5), 5);
}

// check_levels follows spawners and variant options from the card and checks each unit at the
// level it would take: the Hut's level 3 is Legendary local 3 − 8 = −5.
TEST(CarddbLevel, CheckWalksTheUnitTree) {
  Fixture f;
  const CardRow hut = f.add("Hut", "Common");
  const CardRow legend = f.add("L", "Legendary");
  f.db.card_mut(hut).spawner = SpawnerDef{legend};
  // A common spawning a legendary at the same unified level: level 3 is below the legendary's first.
  auto r = check_levels(f.db, hut, 3);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "L (Legendary) has no level 3 (local -5, valid 1..=8)");
  EXPECT_TRUE(check_levels(f.db, hut, 9));
  // A card that spawns itself is visited once per level.
  f.db.card_mut(legend).spawner = SpawnerDef{legend};
  EXPECT_TRUE(check_levels(f.db, legend, 9));
  // A variant option cleaned up after its push.
  const CardRow variant = f.add("V", "Common");
  // The second option still holds kUnresolved, so the walk stops on it with an error even though
  // Hut itself passes at level 9.
  f.db.card_mut(variant).spell = SpellDef{shape::Variant{{VariantOption{3000, 0, hut}, VariantOption{1000, 0, kUnresolved}}}};
  auto v = check_levels(f.db, variant, 9);
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error(), "V: variant form unresolved (the card was rejected after its push)");
}

}  // namespace
}  // namespace kobrant
