/*
 * Tests the conversion of death-bomb rows: a building row with death damage and a death radius but
 * no attack goes through convert_unit and comes out as a card whose spell is a zero-speed
 * projectile carrying the blast. Each test builds a row from fixed base columns plus extra text
 * and converts it with empty side tables. It then checks the card's fields, the blast, or the
 * exact refusal text.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "card/block_builders.hpp"
#include "card/convert_unit.hpp"
#include "carddb_block_support.hpp"

namespace kobrant {
namespace carddb_block_death_bomb_test {

using testing::block;
using testing::refusal;

// Empty side tables for a conversion; tables is built from the addresses of the three maps
// declared above it, which declaration order constructs first.
struct Tables {
  std::map<std::string, RawAreaEffect> areas;
  std::map<std::string, json::Value> units;
  std::map<std::string, json::Value> projectiles;
  LoadTables tables{&areas, &units, &projectiles, CardGlobals{}};
};

// A bomb row through the unit conversion, which recognises it by its shape.
std::expected<UnitConversion, std::string> bomb(const std::string& extra) {
  Tables t;
  BuffTable table;
  // The extra text is spliced after the last base column and before the closing brace, so it must
  // start with a comma or be empty.
  auto r = block<RawCard>(
      R"({"name":"Bomb","kind":"building","rarity":"Common","deploy_time_ms":3000,"death_damage":94,)"
      R"("death_damage_radius_milli":3000,"collision_radius_milli":450)" +
      extra + "}");
  // block has already failed the test when the row does not read; this message only stops the
  // caller.
  if (!r) return std::unexpected(std::string("unreadable row"));
  return convert_unit(std::move(*r), table, t.tables);
}

// The hit of the spell's projectile shape, or a default SpellHit when there is no spell, the shape
// is another alternative, or the projectile has no hit; the default is a function-local static, so
// the returned reference stays valid.
const SpellHit& blast(const CardDef& d) {
  static const SpellHit none;
  if (!d.spell) return none;
  const auto* p = std::get_if<shape::Projectile>(&d.spell->shape.v);
  return p && p->hit ? *p->hit : none;
}

TEST(CarddbBlockDeathBomb, Values) {
  auto c = bomb(R"(,"display_name":"The Bomb","level_scaling":{"reading":"object_rarity_local_1","base_level":3})");
  ASSERT_TRUE(c) << c.error();
  const CardDef& d = c->def;
  EXPECT_EQ(c->display_name, "The Bomb");
  EXPECT_TRUE(c->uses.empty());
  EXPECT_EQ(d.name, "Bomb");
  EXPECT_EQ(d.unit_name, "Bomb");
  EXPECT_EQ(d.kind, CardKind::Building);
  EXPECT_EQ(d.rarity, "Common");
  EXPECT_EQ(d.count, 1);
  EXPECT_EQ(d.multiple_projectiles, 1);
  EXPECT_EQ(d.multiple_targets, 1);
  EXPECT_EQ(d.hitpoints, 0);
  EXPECT_EQ(d.damage, 0);
  EXPECT_EQ(d.elixir, 0);
  EXPECT_FALSE(d.attacks_air);
  EXPECT_FALSE(d.attacks_ground);
  EXPECT_EQ(d.deploy_time_ms, 3000);
  // Milli columns are expected scaled by 18: collision 450 gives 8100 and the blast radius 3000
  // gives 54000.
  EXPECT_EQ(d.collision_radius, 450 * 18);
  EXPECT_EQ(d.death_damage, 94);
  EXPECT_EQ(d.death_damage_radius, 3000 * 18);
  EXPECT_EQ(d.crown_tower_damage_percent, 100);
  EXPECT_EQ(d.death_pushback, 0);
  EXPECT_EQ(d.level_base, 3);
  EXPECT_FALSE(d.death_spawn);
  ASSERT_TRUE(d.spell);
  EXPECT_TRUE(std::holds_alternative<PlacementAnywhere>(d.spell->placement));
  const auto& p = std::get<shape::Projectile>(d.spell->shape.v);
  EXPECT_EQ(p.speed, 0);
  EXPECT_EQ(p.waves, 1);
  EXPECT_EQ(p.wave_interval_ms, 0);
  EXPECT_FALSE(p.spawn);
  // The blast takes the row's death damage, crown percent and scaled radius.
  SpellHit want;
  want.damage = 94;
  want.crown_pct = 100;
  want.radius = 3000 * 18;
  want.hits_air = true;  // both absent: hits air and ground
  want.hits_ground = true;
  want.only_enemies = true;
  EXPECT_EQ(blast(d), want);
}

TEST(CarddbBlockDeathBomb, Columns) {
  // Only attacks_air is written, so air is switched off while ground keeps its default; the crown
  // percent reaches both the card and the blast, and a pushback of 0 is accepted.
  auto c = bomb(R"(,"attacks_air":false,"crown_tower_damage_percent":40,"death_pushback_milli":0)");
  ASSERT_TRUE(c) << c.error();
  EXPECT_FALSE(blast(c->def).hits_air);
  EXPECT_TRUE(blast(c->def).hits_ground);
  EXPECT_EQ(blast(c->def).crown_pct, 40);
  EXPECT_EQ(c->def.crown_tower_damage_percent, 40);
  EXPECT_EQ(c->def.death_pushback, 0);
  auto pushed = bomb(R"(,"death_pushback_milli":500)");
  ASSERT_TRUE(pushed) << pushed.error();
  EXPECT_EQ(pushed->def.death_pushback, 500 * 18);
}

TEST(CarddbBlockDeathBomb, DeathSpawn) {
  auto c = bomb(R"(,"death_spawn":{"character":"Goblin","count":3,"radius_milli":500},"death_spawn_pushback":true)");
  ASSERT_TRUE(c) << c.error();
  ASSERT_TRUE(c->def.death_spawn);
  // The unit stays kUnresolved and the character name goes to uses under the DeathSpawn use;
  // radius 500 becomes 9000 and the deploy time stays empty.
  EXPECT_EQ(*c->def.death_spawn, (DeathSpawnDef{kUnresolved, 3, 500 * 18, std::nullopt}));
  EXPECT_TRUE(c->def.death_spawn_pushback);
  ASSERT_EQ(c->uses.size(), 1u);
  EXPECT_EQ(c->uses[0], (NamedUse{UnitUse::of(UnitUse::DeathSpawn), "Goblin"}));
}

TEST(CarddbBlockDeathBomb, Refusals) {
  // A pushback of -1 is refused where 0 passes, and an empty death_spawn block is refused on this
  // row although death_spawn_counts alone takes it as no spawn.
  const std::pair<const char*, const char*> cases[] = {
      {R"(,"death_pushback_milli":-1)", "death_pushback_milli -1 < 0"},
      {R"(,"death_spawn":{"count":2})", "death_spawn block with DeathSpawn* columns but no DeathSpawnCharacter"},
      {R"(,"death_spawn":{})", "a container's death_spawn block names no DeathSpawnCharacter"},
      {R"(,"death_spawn":{"character":"G","count":0})",
       "death_spawn G: DeathSpawnCount 0 / DeathSpawnRadius None / DeathSpawnDeployTime None out of range"},
      {R"(,"level_scaling":{"reading":"object_rarity_local_1"})",
       "level_scaling: object_rarity_local_1 without a base_level >= 1"},
  };
  for (const auto& [extra, want] : cases) EXPECT_EQ(refusal(bomb(extra)), want) << extra;

  // Without a rarity the row is refused after its level table is read.
  Tables t;
  BuffTable table;
  auto r = block<RawCard>(
      R"({"name":"B","kind":"building","deploy_time_ms":1,"death_damage":1,"death_damage_radius_milli":1})");
  ASSERT_TRUE(r);
  // Calls the bomb converter directly rather than through convert_unit, so no shape recognition is
  // involved.
  EXPECT_EQ(refusal(convert_death_bomb(std::move(*r), 1, 1, 1, false, table, t.tables)), "missing rarity");
}

}  // namespace
}  // namespace kobrant
