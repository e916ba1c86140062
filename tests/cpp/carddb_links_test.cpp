#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card/card_db.hpp"
#include "card/unit_links.hpp"

namespace kobrant {
namespace carddb_links_test {

struct Fixture {
  CardDb db;
  CardRow add(const std::string& name) {
    CardDef c;
    c.name = name;
    return *CardDb::push_card(db, std::move(c), std::nullopt);
  }
};

SpellShape schedule_of(std::vector<CardRow> units) {
  shape::ScheduledArea a{1000, {}};
  for (CardRow u : units) a.schedule.push_back(ScheduledSpawn{0, u, std::nullopt, SpawnOffsetRelative{}, SpawnVia::Action});
  return SpellShape(std::move(a));
}

// The phrase by which the loader's refusals name each kind of reference.
TEST(CarddbLinks, Phrases) {
  const char* const phrases[] = {"a spell release",     "a periodic spawner",    "a death spawn",
                                 "a second summon",     "a death projectile",    "a spell summon",
                                 "a life-state controller", "an underground morph", "an attached rider",
                                 "a summon member",     "a variant form",        "a buff's death spawn",
                                 "a transformation",    "a scheduled spawn",     "a hero ability's unit",
                                 "an evolved form's unit", "a deploy spawn area's unit"};
  for (std::size_t k = 0; k < std::size(phrases); ++k)
    EXPECT_STREQ(link_phrase(static_cast<UnitLink::Kind>(k)), phrases[k]) << k;
}

TEST(CarddbLinks, KindsInOrder) {
  Fixture f;
  const CardRow card = f.add("Card");
  const CardRow a = f.add("A");
  const CardRow b = f.add("B");
  CardDef& c = f.db.card_mut(card);
  StrikeDef strike;
  strike.delivery = Box<SpellShape>(SpellShape(shape::Projectile{600, std::nullopt, 1, 0, SpawnDef{a, 1, std::nullopt, 2}}));
  c.spell = SpellDef{SpellShape(shape::Strikes{Box<StrikeDef>(strike)})};
  c.death_projectile = SpellDef{SpellShape(shape::Projectile{600, std::nullopt, 1, 0, SpawnDef{b, 1, std::nullopt, 0}})};
  c.spawner = SpawnerDef{b};
  c.death_area_effect = SpellDef{schedule_of({a, b})};
  c.projectile_area = SpellDef{schedule_of({b, a})};
  const auto links = units_of(f.db, card);
  using K = UnitLink::Kind;
  const std::vector<UnitLink> want = {
      {K::SpellRelease, 0, a, 2},   {K::PeriodicSpawner, 0, b, std::nullopt}, {K::DeathProjectile, 0, b, 0},
      {K::ScheduledSpawn, 0, a, {}}, {K::ScheduledSpawn, 1, b, {}},            {K::ScheduledSpawn, 0, b, {}},
      {K::ScheduledSpawn, 1, a, {}},
  };
  EXPECT_EQ(links, want);
  EXPECT_TRUE(units_of(f.db, a).empty());
}

TEST(CarddbLinks, VariantsAndStrikingDeathProjectiles) {
  Fixture f;
  const CardRow card = f.add("Card");
  f.db.card_mut(card).spell = SpellDef{SpellShape(shape::Variant{{VariantOption{3000, 0, 1}, VariantOption{2000, 0, kUnresolved},
                                                                   VariantOption{1000, 0, 2}}})};
  StrikeDef strike;
  f.db.card_mut(card).death_projectile = SpellDef{SpellShape(shape::Strikes{Box<StrikeDef>(strike)})};
  const auto links = units_of(f.db, card);
  ASSERT_EQ(links.size(), 3u);
  for (std::uint8_t i = 0; i < 3; ++i) {
    EXPECT_EQ(links[i].kind, UnitLink::VariantForm);
    EXPECT_EQ(links[i].index, i);
  }
  EXPECT_EQ(links[1].unit, kUnresolved);
}

TEST(CarddbLinks, BuffsOnceInFirstSeenOrder) {
  CardDef c;
  c.attack_buff = BuffApply{4, 100};
  SpellHit hit;
  hit.buff = BuffApply{4, 500};
  hit.buff2 = BuffApply{2, 500};
  c.death_area_effect = SpellDef{SpellShape(shape::Echo{hit, Box<SpellShape>(SpellShape(shape::AreaEffect{SpellHit{}}))})};
  SpellHit other;
  other.buff = BuffApply{7, 1};
  c.spell = SpellDef{SpellShape(shape::Fuse{0, Box<SpellShape>(SpellShape(shape::PulsingAreaEffect{other, 1000, 100, std::nullopt}))})};
  EXPECT_EQ(buffs_of(c), (std::vector<BuffRow>{4, 7, 2}));
  CardDef guarded = c;
  guarded.parry = ParryDef{};
  guarded.parry->stun = BuffApply{6, 300};
  guarded.idle_buff = IdleBuffDef{BuffRow{1}, 500, 0};
  EXPECT_EQ(buffs_of(guarded), (std::vector<BuffRow>{4, 6, 7, 2, 1}));
  // The shape an echo leads to is walked too.
  SpellHit then;
  then.buff = BuffApply{3, 1};
  CardDef echoing;
  echoing.spell = SpellDef{SpellShape(shape::Echo{SpellHit{}, Box<SpellShape>(SpellShape(shape::AreaEffect{then}))})};
  EXPECT_EQ(buffs_of(echoing), (std::vector<BuffRow>{3}));
  // A buff without a death spawn adds no unit.
  Fixture f;
  const CardRow row = *CardDb::push_card(f.db, c, std::nullopt);
  f.db.buffs.resize(8);
  EXPECT_TRUE(units_of(f.db, row).empty());
  f.db.buffs[2].death_spawn = BuffDeathSpawn{5};
  ASSERT_EQ(units_of(f.db, row).size(), 1u);
  EXPECT_EQ(units_of(f.db, row)[0], (UnitLink{UnitLink::BuffDeathSpawn, 0, 5, std::nullopt}));
}

}  // namespace
}  // namespace kobrant
