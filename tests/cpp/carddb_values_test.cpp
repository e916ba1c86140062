/*
 * Checks that CardDb::with_values applies per-card overrides from the calibration onto a copy of a
 * database. It also checks that overrides that do not fit a card's shape are refused with an exact
 * error text. When the calibration's table is not the one the database carries, the very same
 * database comes back. Fixture builds one database of eight cards, each shaped for the column it
 * is tested with. run stores the overrides in the calibration and hands over a fresh copy of the
 * database, so every call starts from the same cards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "card/card_db.hpp"
#include "calib/calib.hpp"

namespace kobrant {
namespace carddb_values_test {

// Cards are pushed in a fixed order, so Troop is row 0, Ball 1, Bolt 2 and Pool 3; the Overrides
// test reads them back by those row numbers.
struct Fixture {
  CardDb db;
  Calib calib;
  CardRow add(const std::string& name, CardKind kind) {
    CardDef c;
    c.name = name;
    c.kind = kind;
    c.rarity = "Common";
    // The result of push_card is dereferenced at once; the row it yields is then used with
    // card_mut to hang a projectile or spell on the new card.
    return *CardDb::push_card(db, std::move(c), std::nullopt);
  }
  Fixture() {
    db.version = "t-1";
    // The table name matches db.version; OtherTableLeavesTheDatabase changes only the table, and
    // with_values then skips the overrides.
    calib.card_values = CardValues::Client16402;
    calib.card_values_table = "t-1";
    const CardRow troop = add("Troop", CardKind::Troop);
    db.card_mut(troop).projectile = ProjectileDef{600, 0};
    const CardRow ball = add("Ball", CardKind::Spell);
    SpellHit hit;
    hit.buff = BuffApply{0, 1000};
    db.card_mut(ball).spell = SpellDef{shape::Projectile{600, hit, 1, 0, std::nullopt}};
    const CardRow bolt = add("Bolt", CardKind::Spell);
    StrikeDef strike;
    strike.life_ms = 1500;
    // A 1500 ms life with a HitSpeed override of 500 yields three gaps of 500 in Overrides, so the
    // strike count follows from 1500 / 500; the single starting gap is replaced, not kept.
    strike.gaps_ms = {100};
    db.card_mut(bolt).spell = SpellDef{shape::Strikes{Box<StrikeDef>(strike)}};
    const CardRow pool = add("Pool", CardKind::Spell);
    db.card_mut(pool).spell = SpellDef{shape::PulsingAreaEffect{hit, 4000, 500, std::nullopt}};
    const CardRow dry = add("Dry", CardKind::Spell);
    // The spell's own area hangs no buff while its death area does; Refusals uses this to show
    // that the death area alone does not make an AreaBuffTime override fit.
    db.card_mut(dry).spell = SpellDef{shape::AreaEffect{SpellHit{}}};
    db.card_mut(dry).death_area_effect = SpellDef{shape::AreaEffect{hit}};
    // Dud, Twice and Call exist only to be refused: a projectile with no hit, an echo, and a
    // summon.
    db.card_mut(add("Dud", CardKind::Spell)).spell = SpellDef{shape::Projectile{600, std::nullopt, 1, 0, std::nullopt}};
    db.card_mut(add("Twice", CardKind::Spell)).spell =
        SpellDef{shape::Echo{hit, Box<SpellShape>(SpellShape(shape::AreaEffect{hit}))}};
    db.card_mut(add("Call", CardKind::Spell)).spell = SpellDef{shape::Summon{}};
  }
  std::expected<std::shared_ptr<const CardDb>, std::string> run(std::vector<CardValue> values) {
    calib.card_value_overrides = std::move(values);
    // Each call copies the database into a new shared pointer, so overrides land on that copy and
    // f.db keeps its values, as the last check of Overrides expects.
    return CardDb::with_values(calib, std::make_shared<const CardDb>(db));
  }
};

TEST(CarddbValues, Overrides) {
  Fixture f;
  auto db = f.run({{"Troop", CardValueColumn::Hitpoints, 321},
                   {"Troop", CardValueColumn::ProjectileDamage, 44},
                   {"Troop", CardValueColumn::CrownTowerDamagePercent, -77},
                   {"Ball", CardValueColumn::CrownTowerDamagePercent, -77},
                   {"Bolt", CardValueColumn::AreaHitSpeed, 500},
                   {"Pool", CardValueColumn::AreaBuffTime, 700}});
  ASSERT_TRUE(db) << db.error();
  const CardDb& d = **db;
  EXPECT_EQ(d.card(0).hitpoints, 321);
  EXPECT_EQ(d.card(0).damage, 44);
  // The override of -77 leaves a share of 23, that is 100 plus the override; the same 23 reaches
  // Ball's projectile hit.
  EXPECT_EQ(d.card(0).crown_tower_damage_percent, 23);
  EXPECT_EQ(d.card(1).spell->shape.get<shape::Projectile>()->hit->crown_pct, 23);
  EXPECT_EQ(d.card(2).spell->shape.get<shape::Strikes>()->def->gaps_ms, (std::vector<std::int32_t>{500, 500, 500}));
  EXPECT_EQ(d.card(3).spell->shape.get<shape::PulsingAreaEffect>()->hit.buff->time_ms, 700);
  EXPECT_EQ(f.db.card(0).hitpoints, 0);  // the source stays untouched
}

TEST(CarddbValues, OtherTableLeavesTheDatabase) {
  Fixture f;
  f.calib.card_values_table = "other";
  auto shared = std::make_shared<const CardDb>(f.db);
  f.calib.card_value_overrides = {{"Nobody", CardValueColumn::Hitpoints, 1}};
  auto same = CardDb::with_values(f.calib, shared);
  ASSERT_TRUE(same);
  // Equal raw pointers show that no copy was made, and the unknown card name is not refused, so
  // the overrides were never looked at.
  EXPECT_EQ(same->get(), shared.get());
}

TEST(CarddbValues, Refusals) {
  struct Case {
    CardValue value;
    const char* error;
  };
  const Case cases[] = {
      {{"Nobody", CardValueColumn::Hitpoints, 1}, "cards.CLIENT16402_VALUES Nobody.Hitpoints: no card of that name is loaded"},
      {{"Ball", CardValueColumn::Hitpoints, 1}, "cards.CLIENT16402_VALUES Ball.Hitpoints: a spell has no hitpoints"},
      {{"Ball", CardValueColumn::ProjectileDamage, 1},
       "cards.CLIENT16402_VALUES Ball.ProjectileDamage: the card fires no projectile"},
      {{"Bolt", CardValueColumn::AreaHitSpeed, 1501},
       "cards.CLIENT16402_VALUES Bolt.AreaHitSpeed: a 1501 ms HitSpeed never strikes inside a 1500 ms LifeDuration"},
      {{"Bolt", CardValueColumn::AreaHitSpeed, 0}, "cards.CLIENT16402_VALUES Bolt.AreaHitSpeed: 0 is not a HitSpeed"},
      {{"Ball", CardValueColumn::AreaHitSpeed, 5},
       "cards.CLIENT16402_VALUES Ball.AreaHitSpeed: only a striking area's HitSpeed is replaced (Lightning)"},
      {{"Pool", CardValueColumn::AreaBuffTime, 0}, "cards.CLIENT16402_VALUES Pool.AreaBuffTime: 0 is not a BuffTime"},
      // The spell's own area counts, even when the card's death area hangs a buff.
      {{"Dry", CardValueColumn::AreaBuffTime, 5},
       "cards.CLIENT16402_VALUES Dry.AreaBuffTime: only an area that hangs a buff has a BuffTime (a spell's own area, or a death's)"},
      {{"Dud", CardValueColumn::CrownTowerDamagePercent, -77},
       "cards.CLIENT16402_VALUES Dud.CrownTowerDamagePercent: the spell deals no damage"},
      {{"Twice", CardValueColumn::CrownTowerDamagePercent, -77},
       "cards.CLIENT16402_VALUES Twice.CrownTowerDamagePercent: an echoing area's crown-tower share is not replaced"},
      {{"Call", CardValueColumn::CrownTowerDamagePercent, -77},
       "cards.CLIENT16402_VALUES Call.CrownTowerDamagePercent: the spell's own object carries no crown-tower share"},
  };
  // A new fixture per case keeps one case's overrides from meeting another's; the expected text
  // doubles as the failure message when the call wrongly succeeds.
  for (const auto& c : cases) {
    Fixture f;
    auto r = f.run({c.value});
    ASSERT_FALSE(r) << c.error;
    EXPECT_EQ(r.error(), c.error);
  }
}

}  // namespace
}  // namespace kobrant
